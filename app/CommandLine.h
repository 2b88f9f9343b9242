#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>

// The two arguments the program answers on its own, before any window
// system is touched: --help and --version print to stdout and end the run.
// The other arguments that are not options (and all after "--") are font
// files to open; options are left to the toolkit or ignored.
class CommandLine {
public:
    enum class Request { Run, Help, Version };

    // The first of --help and --version among the arguments, else Run.
    static Request parse(int argc, const char *const *argv);

    // The font files among the arguments left once the toolkit took its own.
    static QStringList files(int argc, const char *const *argv);

    static std::string helpText();
    static std::string versionText();

    // Prints what the arguments ask for and gives the exit status: 0, or 1
    // when stdout cannot take the text. Nothing to answer: no value, and
    // the program runs.
    static std::optional<int> answer(int argc, const char *const *argv, std::FILE *out = stdout);
};
