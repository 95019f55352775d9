#pragma once
// The few control kinds the suite's windows are built from, on Qt widgets: a
// panel with a centred caption (`TPanel`), a radio group (`TRadioGroup`), the
// integer `Tag` that every control carries and the modal results of the
// suite's windows.

#include <QFrame>
#include <QGroupBox>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QPushButton;
class QRadioButton;
class QGridLayout;

// Modal results of the suite's windows, as QDialog result codes.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The control's `Tag` (0 when none was set), held as the dynamic property "Tag".
int Tag(const QObject* control);
void SetTag(QObject* control, int tag);

// The modal result a push button gives its window when clicked (mrNone when
// none was set), held as the dynamic property "ModalResult".
int ModalResult(const QObject* button);
void SetModalResult(QObject* button, int result);

// Makes the suite's font names resolve on Linux: "MS Sans Serif" and "Arial"
// to Liberation Sans (else DejaVu Sans), "Courier New" to Liberation Mono
// (else DejaVu Sans Mono). Cheap to call again.
void RegisterFontSubstitutions();

// The suite's window font: "MS Sans Serif" of the given pixel height.
QFont SuiteFont(int pixelHeight = 11);

// A control of kind T named `name` at `geometry` inside `parent` (which owns it).
template <class T> T* MakeControl(QWidget* parent, const char* name, QRect geometry)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// A push button named `name` with `caption` at `geometry` inside `parent`.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry);

// A raised panel that shows its caption centred, wrapped at word boundaries,
// with CRs as line breaks. It may hold other controls.
class TPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

// A group box of radio buttons, one per item, laid out in `Columns` columns
// (filled column by column). `ItemIndex` is the checked item, -1 for none.
// `Click` is emitted when the operator checks another item (not when the
// program sets `ItemIndex`).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    // The radio button of item `index` (0 to Items().size() - 1).
    QRadioButton* Button(int index) const { return m_buttons.at(index); }
    // Gives the keyboard focus to the checked item, else to the first one.
    void FocusItem();

signals:
    void Click();

private:
    void Arrange();

    QStringList m_items;
    std::vector<QRadioButton*> m_buttons;
    QGridLayout* m_grid;
    int m_itemIndex = -1;
    int m_columns = 1;
};
