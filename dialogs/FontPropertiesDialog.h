#pragma once

#include "FaceProperties.h"
#include "text/FontSpec.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class CharactersPage;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// Font Properties: every face of a family (style, weight, width, slant, as
// fontconfig lists them) and, for the face picked, what its file says about
// it, as selectable text. Pages beside "Properties" go into Pages.
class FontPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // The family of the request; the face it resolves to is picked first.
    explicit FontPropertiesDialog(const FontSpec &request, QWidget *parent = nullptr);

    QTabWidget *Pages = nullptr;
    QTreeWidget *FaceList = nullptr;
    QPlainTextEdit *PropertiesText = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *OpenFolderButton = nullptr;
    QPushButton *CloseButton = nullptr;

    const std::vector<FamilyFace> &faces() const { return m_faces; }
    // The picked face's properties; nothing when the family has no face.
    const FaceProperties *current() const;

    // Copies the picked face's text to the clipboard.
    void CopyButtonClick();
    // Opens the folder of the picked face's file.
    void OpenFolderButtonClick();

    // How the folder is opened; tests record instead.
    std::function<bool(const QUrl &)> openUrl;

    // The "Characters" page, made when it is first shown: reading every
    // code point of a large face is not worth it for the properties alone.
    CharactersPage *charactersPage();

signals:
    // A character picked on the "Characters" page, for the sample text.
    void characterPicked(const QString &character);

private:
    void showFace(int row);

    QString m_family;
    FontSpec m_request;
    CharactersPage *m_characters = nullptr;
    std::vector<FamilyFace> m_faces;
    std::vector<std::optional<FaceProperties>> m_read;   // by row, read when first picked
};
