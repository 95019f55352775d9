#pragma once
// The information window: a longer text in a scrollable, editable area under
// a title, which the operator can save to a file ("Enregistrer dans un
// fichier"), close ("Fermer") or cancel ("Annuler").

#include "tools/AnsiText.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TPanel;
class TSkinLabel;

class TFMemoInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFMemoInfo(QWidget* parent = nullptr);

    // Components, in the order of the layout.
    QGroupBox* GroupBox1;
    TPanel* Panel1;
    QPushButton* Button1;
    QPlainTextEdit* MemoInfos;
    TPanel* PanelHaut;
    TSkinLabel* LabelMessage;
    QPushButton* ButtonSavetoFile;
    QPushButton* Annuler;

    // The file "Enregistrer dans un fichier" writes: asked for once, then reused.
    QString SaveFileName;
    // 1 after "Annuler", 2 after a successful save.
    uint8_t CloseReason = 0;

    // The text area's content: one line per line break (CR LF, CR or LF); a
    // break at the very end starts no further line.
    void SetText(const AnsiString& text);
    // The text area's lines as 8-bit text; a last empty line is not one.
    std::vector<AnsiString> Lines() const;

    void FormShow();
    // Writes the lines to the file (each followed by CR LF) and closes; a file
    // that cannot be written raises an EMirvaneError and the window stays open.
    void ButtonSavetoFileClick();
    void AnnulerClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows `text` in an information window under `title` (an empty title hides
// the top band and leaves the frame without a caption), with `caption` as the
// window title when not empty; returns when the window is closed.
void ShowMemoInfo(const AnsiString& text, const AnsiString& title, const AnsiString& caption);
void ShowMemoInfo(const AnsiString& text, const AnsiString& title);
