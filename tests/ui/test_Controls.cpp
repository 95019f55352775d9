// The suite's control kinds on real widgets: the radio group, the panel's
// caption, Tag, line breaks in shown texts, and the font names resolving.
#include "tools/TextLines.h"
#include "ui/Controls.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

// Each pair is a raw text and what a shown text becomes. A lone CR, a CR LF pair and a lone LF
// each give one LF, so "a\r\nb" has one break while "a\r\rb" and "a\n\rb" keep two. A trailing CR
// gives a trailing LF, and the empty text stays empty.
TEST(Controls, LineBreaksOfShownTexts)
{
    const std::pair<QString, QString> cases[] = {
        {"a\rb", "a\nb"},     {"a\r\nb", "a\nb"}, {"a\nb", "a\nb"}, {"a\r\rb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"}, {"fin\r", "fin\n"}, {"", ""},
    };
    // The raw text is streamed into the failure message so a failing case can be told apart from
    // the others.
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(WithLineBreaks(text), shown) << text.toStdString();
}

TEST(Controls, TagAndModalResultDefaultToZero)
{
    QPushButton button;
    // A button never given a Tag or a modal result reads both back as zero and mrNone.
    EXPECT_EQ(Tag(&button), 0);
    EXPECT_EQ(ModalResult(&button), mrNone);
    // Negative tags are kept as given; the skin tests rely on -20 and -1.
    SetTag(&button, -20);
    SetModalResult(&button, mrNo);
    EXPECT_EQ(Tag(&button), -20);
    // The stored modal result reads back as the plain number 7 that mrNo holds.
    EXPECT_EQ(ModalResult(&button), 7);
    // Reading a Tag through a null pointer gives zero instead of failing.
    EXPECT_EQ(Tag(nullptr), 0);
}

TEST(Controls, SuiteFontsResolveToInstalledFamilies)
{
    const QStringList sans = {"Liberation Sans", "DejaVu Sans"};
    // QFontInfo reports the family that actually resolved, so either of the two installed sans
    // families is accepted. The message shows what the default SuiteFont() resolved to.
    EXPECT_TRUE(sans.contains(QFontInfo(SuiteFont(11)).family()))
        << QFontInfo(SuiteFont()).family().toStdString();
    // The argument is a pixel size: SuiteFont(13) must resolve to exactly 13 pixels.
    EXPECT_EQ(QFontInfo(SuiteFont(13)).pixelSize(), 13);
    QFont courier("Courier New");
    // Only fixed pitch is checked, so any installed monospace substitute satisfies it.
    EXPECT_TRUE(QFontInfo(courier).fixedPitch());
}

TEST(Controls, RadioGroupItemsColumnsAndIndex)
{
    TRadioGroup group;
    // Columns are set before the items so the buttons are laid out in two columns as they are
    // created. A fresh group has no choice, hence ItemIndex -1.
    group.SetColumns(2);
    group.SetItems({"a", "b", "c"});
    EXPECT_EQ(group.ItemIndex(), -1);
    // Filled column by column: a, b in the first column, c in the second.
    auto* grid = qobject_cast<QGridLayout*>(group.layout());
    ASSERT_NE(grid, nullptr);
    // These are the expected (row, column) cells for three items in two columns: two rows in the
    // first column, then one in the second.
    const std::pair<int, int> cells[] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        int row, column, rowSpan, columnSpan;
        // The cell is read back from the grid through the button's layout index.
        grid->getItemPosition(grid->indexOf(group.Button(i)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(std::make_pair(row, column), cells[i]) << i;
        EXPECT_EQ(group.Button(i)->text(), group.Items()[i]);
    }
    group.SetItemIndex(2);
    EXPECT_TRUE(group.Button(2)->isChecked());
    // An index of -1 leaves every button unchecked.
    group.SetItemIndex(-1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(group.Button(i)->isChecked());
    // An index past the last button is not kept: ItemIndex stays -1.
    group.SetItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), -1);

    // New items replace the buttons; an index beyond them is dropped.
    group.SetItemIndex(2);
    group.SetItems({"oui", "non"});
    EXPECT_EQ(group.ItemIndex(), -1);
    // Only two radio buttons remain children, so the three earlier buttons no longer belong to the
    // group.
    EXPECT_EQ(group.findChildren<QRadioButton*>().size(), 2);
}

TEST(Controls, RadioGroupClickWhenTheOperatorChangesTheChoice)
{
    TRadioGroup group;
    group.SetItems({"oui", "non"});
    group.SetItemIndex(1);
    int clicks = 0;
    // The handler is connected after the initial SetItemIndex(1), so that setup is not counted as
    // a click.
    QObject::connect(&group, &TRadioGroup::Click, [&] { ++clicks; });
    group.Button(1)->click(); // already chosen
    EXPECT_EQ(clicks, 0);
    // Choosing another button emits Click exactly once and moves both ItemIndex and the check
    // marks.
    group.Button(0)->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());
    group.SetItemIndex(1); // the program's choice is no click
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, PanelCaptionIsPainted)
{
    TPanel panel;
    panel.resize(200, 60);
    panel.SetCaption("Texte du panneau");
    EXPECT_EQ(panel.Caption(), "Texte du panneau");
    // The reference is an identical 200x60 panel without a caption, so any pixel difference comes
    // from the painted caption.
    const QImage empty = [] {
        TPanel blank;
        blank.resize(200, 60);
        return blank.grab().toImage();
    }();
    EXPECT_NE(panel.grab().toImage(), empty);
}
