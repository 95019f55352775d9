// The suite's control kinds on Qt widgets; see Controls.h.
#include "ui/Controls.h"

#include "tools/TextLines.h"

#include <QFont>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

int Tag(const QObject* control)
{
    // A null control gives 0. A control without the property also gives 0, since an invalid
    // QVariant converts to 0.
    return control ? control->property("Tag").toInt() : 0;
}

void SetTag(QObject* control, int tag)
{
    control->setProperty("Tag", tag);
}

int ModalResult(const QObject* button)
{
    // The same rule applies here, with mrNone for a null button or an unset property.
    return button ? button->property("ModalResult").toInt() : mrNone;
}

void SetModalResult(QObject* button, int result)
{
    button->setProperty("ModalResult", result);
}

void RegisterFontSubstitutions()
{
    // The static initialiser runs once, and the language makes it thread-safe. Later calls only
    // read the flag.
    static const bool done = [] {
        const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
        QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)done;
}

QFont SuiteFont(int pixelHeight)
{
    RegisterFontSubstitutions();
    // "MS Sans Serif" resolves through the substitutions, so they are registered first.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelHeight);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = MakeControl<QPushButton>(parent, name, geometry);
    button->setText(caption);
    return button;
}

// ---- TPanel ----

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    // Opaque: a panel covers what lies under it.
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent* event)
{
    // The frame is painted first so the caption lies on top of it. An empty caption adds nothing.
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    // A disabled panel draws its caption in the palette's disabled text colour.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The text box is inset 2 px from the contents rectangle on each side.
    painter.drawText(contentsRect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                     WithLineBreaks(m_caption));
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(8, 2, 4, 2);
    m_grid->setSpacing(0);
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // Deleting the old buttons also drops their click connections before the new buttons are
    // built.
    for (QRadioButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* button = new QRadioButton(m_items[i], this);
        // Checking the item already checked changes nothing and is no click.
        connect(button, &QRadioButton::clicked, this, [this, i] {
            if (m_itemIndex == i)
                return;
            m_itemIndex = i;
            emit Click();
        });
        m_buttons.push_back(button);
    }
    // The checked item survives if it is still in range. Otherwise nothing is checked: index 3
    // with 2 new items becomes -1.
    if (m_itemIndex >= m_items.size())
        m_itemIndex = -1;
    SetItemIndex(m_itemIndex);
    Arrange();
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index outside -1 to count - 1 is treated as -1, which unchecks every button.
    if (index < -1 || index >= static_cast<int>(m_buttons.size()))
        index = -1;
    m_itemIndex = index;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        // Unchecking needs the exclusive group out of the way.
        m_buttons[i]->setAutoExclusive(false);
        m_buttons[i]->setChecked(i == index);
        m_buttons[i]->setAutoExclusive(true);
    }
}

void TRadioGroup::SetColumns(int columns)
{
    // Columns are at least 1, so the divisions in Arrange never divide by a zero column count.
    m_columns = columns < 1 ? 1 : columns;
    Arrange();
}

void TRadioGroup::FocusItem()
{
    if (m_buttons.empty()) {
        setFocus();
        return;
    }
    // With nothing checked, the focus goes to the first item.
    m_buttons[m_itemIndex >= 0 ? m_itemIndex : 0]->setFocus();
}

void TRadioGroup::Arrange()
{
    const int count = static_cast<int>(m_buttons.size());
    // Rows are the count divided by the columns, rounded up: 5 items in 2 columns give 3 rows.
    // Item 3 goes to row 0, column 1, and item 4 to row 1, column 1. With no buttons, rows is 0
    // and the placing loop does not run.
    const int rows = (count + m_columns - 1) / m_columns;
    for (QRadioButton* button : m_buttons)
        m_grid->removeWidget(button);
    for (int i = 0; i < count; ++i)
        m_grid->addWidget(m_buttons[i], i % rows, i / rows);
    // Equal stretch gives every column the same share of the width.
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnStretch(c, 1);
}
