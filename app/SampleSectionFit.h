#pragma once

#include <QObject>

class QHeaderView;
class QWidget;

// Keeps the header's last section (the list's samples) reaching the list's
// right edge while the list is wider than both sections, and never narrower
// than the width the user gave it: dragging the section gives a width,
// widening the list stretches it, narrowing the list takes the stretch back.
// The given width, not the stretched one, is what the settings keep.
class SampleSectionFit : public QObject {
public:
    // `list` is the widget the rows are drawn on (the list's viewport).
    SampleSectionFit(QHeaderView *header, QWidget *list, QObject *parent = nullptr);

    int givenWidth() const { return m_given; }
    void setGivenWidth(int width);
    // The section's width for the list's width now.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sectionResized(int index, int newSize);

    QHeaderView *m_header;
    QWidget *m_list;
    int m_given;
    bool m_fitting = false;
};
