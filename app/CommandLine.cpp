/*
 * Reads the raw argument array without a toolkit parser and keeps nothing between calls. answer()
 * asks parse() what is wanted, then either returns no value so that the run goes on, or writes the
 * text and returns an exit status. files() makes its own pass over the arguments and collects the
 * file names.
 */
#include "CommandLine.h"

#include <cstring>

#ifndef QUORVEL_VERSION
#error "QUORVEL_VERSION is the project's version, set by the build"
#endif

CommandLine::Request CommandLine::parse(int argc, const char *const *argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return Request::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return Request::Version;
    }
    return Request::Run;
}

QStringList CommandLine::files(int argc, const char *const *argv)
{
    QStringList files;
    bool options = true;
    for (int i = 1; i < argc && argv[i]; ++i) {
        // The first "--" is dropped and ends the options; a later one is taken as a name. So "a -x
        // -- -b" gives a and -b. A lone "-" and an empty argument are kept as names too.
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (!options || argv[i][0] != '-' || argv[i][1] == '\0')
            files.append(QString::fromLocal8Bit(argv[i]));
    }
    return files;
}

std::string CommandLine::helpText()
{
    return "Usage: quorvel [--help | --version] [FILE...]\n"
           "View the installed font families, their samples and character maps.\n"
           "Each FILE is a font file (TrueType, OpenType, a collection, WOFF, WOFF2,\n"
           "Type 1, PCF or BDF) shown in the list for this run beside the installed\n"
           "families, marked with its file name, until it is installed.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/Ostrakane/Quorvel.reg\n"
           "(~/.config/Ostrakane/Quorvel.reg when the variable is unset).\n";
}

std::string CommandLine::versionText()
{
    // Adjacent literals are joined at compile time, so QUORVEL_VERSION must expand to a quoted
    // string.
    return "Quorvel " QUORVEL_VERSION "\n";
}

std::optional<int> CommandLine::answer(int argc, const char *const *argv, std::FILE *out)
{
    std::string text;
    switch (parse(argc, argv)) {
    case Request::Run:
        return std::nullopt;
    case Request::Help:
        text = helpText();
        break;
    case Request::Version:
        text = versionText();
        break;
    }
    // A full disk or a closed pipe is a failure, not a printed answer.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fwrite may only fill the buffer, so a write error can first show at the flush. The flush
    // stands first in the test and so runs even after a short write.
    if (std::fflush(out) != 0 || !written || std::ferror(out)) {
        std::fputs("quorvel: cannot write the answer to standard output\n", stderr);
        return 1;
    }
    return 0;
}
