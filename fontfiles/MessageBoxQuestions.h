#pragma once

#include "FontQuestions.h"

class QWidget;

// The questions of installing and removing as message boxes over a window;
// each box and its buttons carry object names for the tests to find.
class MessageBoxQuestions : public FontQuestions {
public:
    explicit MessageBoxQuestions(QWidget *parent) : m_parent(parent) {}

    bool installAlongside(const QString &family, const QStringList &files) override;
    Clash clash(const QString &target) override;
    void alreadyInstalled(const QString &target) override;
    bool confirmRemoval(const QString &family, const QStringList &files) override;

private:
    QWidget *m_parent;
};
