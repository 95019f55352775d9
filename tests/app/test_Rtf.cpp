// Tests of the RTF writer and reader, plain-text loading, the editor document
// bridge and the report files on disk.
#include "app/RtfDocument.h"
#include "app/core/RtfReader.h"
#include "app/core/RtfWriter.h"

#include "tools/Errors.h"
#include "tools/TextLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Joins the runs' text and ignores their formats.
QString TextOf(const RtfRuns& runs)
{
    QString text;
    for (const RtfRun& run : runs)
        text += run.text;
    return text;
}

// The format of the run holding `word`; fails the test when none does.
RtfCharFormat FormatOf(const RtfRuns& runs, const QString& word)
{
    for (const RtfRun& run : runs)
        if (run.text.contains(word))
            return run.format;
    // ADD_FAILURE does not stop the test, so a default format is returned and the caller's checks
    // go on.
    ADD_FAILURE() << "no run holds " << word.toStdString();
    return {};
}

RtfRuns Runs(const QString& text, RtfCharFormat format = {})
{
    // A single run with the given format, default if none is passed.
    return {RtfRun{text, format}};
}

std::string Bytes(const QString& path)
{
    QFile file(path);
    // gtest's ASSERT_* works only in void functions, so a failed open is reported with EXPECT and
    // reading continues.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

void WriteTestFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // ASSERT_TRUE here returns only from this helper, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

AnsiString MessageOf(const std::function<void()>& action)
{
    // Only EMirvaneError is caught. Any other exception leaves the helper, and a run that throws
    // nothing yields "(no error)".
    try {
        action();
    } catch (const EMirvaneError& e) {
        return e.Message();
    }
    return "(no error)";
}

} // namespace

TEST(Rtf, EveryByteButNulSurvivesWriteAndRead)
{
    std::string bytes;
    // The loop starts at 1, so NUL is the one byte left out.
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    bytes += "\n" + bytes;
    const QString text = AnsiToQString(bytes);

    const std::string rtf = WriteRtf(Runs(text));
    // The written RTF is all 7-bit, so every byte from 0x80 upward has to reach it as an escape.
    for (unsigned char c : rtf)
        EXPECT_LT(c, 0x80) << "the document is 7-bit text";
    EXPECT_EQ(TextOf(ReadRtf(rtf)), text);
    // Converting back yields the original bytes exactly, so the path from ANSI to QString, through
    // RTF, and back to ANSI loses nothing.
    EXPECT_EQ(QStringToAnsi(TextOf(ReadRtf(rtf))), bytes);
}

TEST(Rtf, WritesReportFontAndEscapes)
{
    struct Case
    {
        QString text;
        std::string written;
    } cases[] = {
        {"{", "\\{"},
        {"}", "\\}"},
        {"\\", "\\\\"},
        {QString::fromUtf8("é"), "\\'e9"},
        {QString::fromUtf8("€"), "\\'80"},
        {"a\tb", "a\\tab b"},
        {"a\nb", "a\\par\r\nb"},
        {QString::fromUtf8("Ω"), "\\u937?"},
        {QString::fromUtf8("あ"), "\\u12354?"},
        {QString::fromUtf8("\U0001F600"), "\\u-10179?\\u-8704?"},
    };
    for (const Case& c : cases) {
        const std::string rtf = WriteRtf(Runs(c.text));
        EXPECT_NE(rtf.find(c.written), std::string::npos) << c.written << " in " << rtf;
        EXPECT_EQ(TextOf(ReadRtf(rtf)), c.text) << c.written;
    }
    const std::string rtf = WriteRtf(Runs("x"));
    // rfind from position 0 returning 0 means the output starts with this header.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(rtf.find("\\f0\\fmodern\\fprq1\\fcharset0 Courier New;"), std::string::npos);
    // The text follows font 0 at 20 half-points.
    EXPECT_NE(rtf.find("\\f0\\fs20 x"), std::string::npos);
}

TEST(Rtf, FormatsSurviveWriteAndRead)
{
    RtfCharFormat bold, italic, underline, big, red, all;
    bold.bold = true;
    italic.italic = true;
    underline.underline = true;
    big.halfPoints = 28;
    red.hasColor = true;
    red.color = qRgb(255, 0, 0);
    all = {true, true, true, 16, true, qRgb(0, 128, 255)};
    const RtfRuns runs = {{"plain ", {}}, {"bold ", bold}, {"italic ", italic}, {"under\nlined ", underline},
                          {"big ", big},  {"red ", red},   {"all", all},        {" end", {}}};

    const RtfRuns back = ReadRtf(WriteRtf(runs));
    // Reading back gives exactly as many runs as were written. Runs with different formats are not
    // merged, and "under\nlined " comes back as one run despite its line break.
    ASSERT_EQ(back.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(back[i].text, runs[i].text);
        EXPECT_TRUE(back[i].format == runs[i].format) << runs[i].text.toStdString();
    }
}

TEST(Rtf, ReadsWordProcessorDocument)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1036"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\stylesheet{ Normal;}{\\s1 heading 1;}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}{\\info{\\title Rapport}{\\author Jean}}\\viewkind4\\uc1 \r\n"
        "\\pard\\plain\\sa200\\sl276\\slmult1\\f0\\fs22\\lang12 Caf\\'e9 {\\b gras} {\\i italique} "
        "{\\ul soulign\\'e9}\\par\r\n"
        "{\\cf1 rouge} {\\cf2\\b bleu}{\\fs24 grand} \\u8364? 5\\par\r\n"
        "{\\header en-t\\'eate}{\\footer pied}{\\*\\bkmkstart x}{\\pict\\wmetafile8 0a0b0c}"
        "Fin\\tab ok\\line suite{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt lien}}\\par\r\n"
        "}";
    const RtfRuns runs = ReadRtf(rtf);
    // The font, colour and style tables, generator, info, header, footer, bookmark, picture and
    // field instruction add no text, and only the field result "lien" is kept. \par and \line both
    // give "\n", and \tab gives a tab.
    EXPECT_EQ(TextOf(runs),
              QString::fromUtf8("Café gras italique souligné\nrouge bleugrand € 5\nFin\tok\nsuitelien\n"));

    EXPECT_TRUE(FormatOf(runs, "gras").bold);
    EXPECT_FALSE(FormatOf(runs, "Caf").bold);
    EXPECT_TRUE(FormatOf(runs, "italique").italic);
    EXPECT_TRUE(FormatOf(runs, QString::fromUtf8("souligné")).underline);
    EXPECT_EQ(FormatOf(runs, "Caf").halfPoints, 22);
    EXPECT_EQ(FormatOf(runs, "grand").halfPoints, 24);
    // Colour indexes count the empty first table entry, so \cf1 is red and \cf2 is blue.
    const RtfCharFormat red = FormatOf(runs, "rouge");
    EXPECT_TRUE(red.hasColor);
    EXPECT_EQ(red.color, qRgb(255, 0, 0));
    const RtfCharFormat blue = FormatOf(runs, "bleu");
    EXPECT_EQ(blue.color, qRgb(0, 0, 255));
    EXPECT_TRUE(blue.bold);
    EXPECT_FALSE(FormatOf(runs, "Fin").hasColor);
}

TEST(Rtf, ControlWordsSymbolsAndDestinations)
{
    struct Case
    {
        std::string body;
        QString text;
    } cases[] = {
        {"\\uc2\\u233\\'65\\'65x", QString::fromUtf8("éx")},
        {"\\uc0\\u233 x", QString::fromUtf8("éx")},
        {"\\u-3913?x", QString(QChar(0xF0B7)) + "x"},
        {"{\\uc3\\u233 ab}cd", QString::fromUtf8("écd")}, // a group end stops the skipping
        {"a\\~b\\_c\\-d", QString::fromUtf8("a\u00A0b-cd")},
        {"\\lquote x\\rquote \\emdash", QString::fromUtf8("‘x’—")},
        {"a\\\r\nb", "a\nb"},
        {"a\\bin3 {}\\b", "ab"}, // the three bytes after the delimiter are data
        {"\\unknownword123 a\\'zz b", "azz b"},
        {"{\\listtext 1.\\tab}item", "1.\titem"},
        {"{\\*\\unknowndest x}y{\\fonttbl{\\f0 Arial;}}{\\info{\\title t}}z", "yz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(ReadRtf("{\\rtf1 " + c.body + "}")), c.text) << c.body;
}

TEST(Rtf, MalformedInputNeverFails)
{
    // The inputs nest 200000 groups deep, exceed the input length with \bin, overflow numbers,
    // hold 100000 colour entries or a 100000-letter control word, or close too many groups. Each
    // must read without throwing.
    const std::string deep(200000, '{');
    std::string closed = "{\\rtf1 " + deep + "x" + std::string(200000, '}') + "}after}";
    EXPECT_EQ(TextOf(ReadRtf(closed)), "x") << "text after the document's group is not read";

    const std::string cases[] = {
        "{\\rtf1 " + deep + "x",
        "{\\rtf1 abc\\",
        "{\\rtf1 abc\\'",
        "{\\rtf1 abc\\'4",
        "{\\rtf1 \\bin999999999 abc}",
        "{\\rtf1 \\u99999999999999999999 \\fs-99999999999999 \\cf999999 x}",
        "{\\rtf1 {\\colortbl " + std::string(100000, ';') + "}x}",
        "{\\rtf1 \\" + std::string(100000, 'a') + " x}",
        "{\\rtf1 }}}}}}x",
    };
    for (const std::string& c : cases)
        EXPECT_NO_THROW(ReadRtf(c)) << c.substr(0, 40);
    // An input that never closes its groups still gives the text read so far.
    EXPECT_EQ(TextOf(ReadRtf("{\\rtf1 " + deep + "x")), "x");
}

TEST(Rtf, TextThatIsNotRtfLoadsAsPlainText)
{
    // The RTF signature must start at the very first byte, and "{\rt" alone is not enough.
    EXPECT_FALSE(IsRtf("{\\rt"));
    EXPECT_FALSE(IsRtf(" {\\rtf1}"));
    EXPECT_TRUE(IsRtf("{\\rtf1}"));
    const std::string plain = "ligne 1\r\nligne \xe9\x80\nligne 3\rfin {\\b x}";
    // CR LF, a lone LF and a lone CR each become "\n". Bytes are converted from the code page, and
    // braces stay literal text.
    EXPECT_EQ(TextOf(ReadRichOrPlainText(plain)),
              QString::fromUtf8("ligne 1\nligne é€\nligne 3\nfin {\\b x}"));
    EXPECT_TRUE(ReadRichOrPlainText("").empty());
}

TEST(Rtf, DocumentKeepsTextAndFormatsInFewBlocks)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("ligne %1\n").arg(i);
    RtfCharFormat bold;
    bold.bold = true;
    RtfRuns runs = {{text, {}}, {"gras", bold}, {"\nfin", {}}};
    // The runs are copied before they are moved into the document.
    const RtfRuns expected = runs;

    QTextDocument document;
    // Filling counts as loading: the document is not marked modified and has nothing to undo.
    FillDocument(document, std::move(runs));
    // The 1000 lines must be grouped into fewer than 100 blocks, not one block each.
    EXPECT_LT(document.blockCount(), 100) << "lines are grouped into blocks";
    EXPECT_EQ(document.toPlainText(), text + "gras\nfin");
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.isUndoAvailable());

    const RtfRuns back = RunsFromDocument(document);
    EXPECT_EQ(TextOf(back), TextOf(expected));
    EXPECT_TRUE(FormatOf(back, "gras").bold);
    EXPECT_FALSE(FormatOf(back, "fin").bold);
}

TEST(Rtf, FilesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rapport.rtf");
    const QString text = QString::fromUtf8("Résultat {1}\n\\ fin");
    // Braces and a backslash in the text must come back unchanged after saving and loading.
    SaveRichTextFile(path, Runs(text));
    EXPECT_TRUE(IsRtf(Bytes(path)));
    EXPECT_EQ(TextOf(LoadRichTextFile(path)), text);

    const QString txt = dir.filePath("notes.TXT");
    WriteTestFile(txt, "a\r\nb\xe9");
    // This file is not RTF, so it is read as plain text: CR LF becomes a line break and the byte
    // is converted from the code page.
    EXPECT_EQ(TextOf(LoadRichTextFile(txt)), QString::fromUtf8("a\nbé"));

    const QString missing = dir.filePath("absent/x.rtf");
    // The message gives the quoted path and then the system's error text, and the save error uses
    // its own prefix.
    EXPECT_EQ(MessageOf([&] { LoadRichTextFile(missing); }), Ansi("Impossible d'ouvrir le fichier \"") +
                                                                 QStringToAnsi(missing) +
                                                                 "\". No such file or directory");
    EXPECT_EQ(MessageOf([&] { SaveRichTextFile(missing, Runs("x")); }),
              Ansi("Impossible de créer le fichier \"") + QStringToAnsi(missing) +
                  "\". No such file or directory");
    // Opening a folder as a file fails too, and only the start of the message is compared.
    EXPECT_EQ(
        MessageOf([&] { LoadRichTextFile(dir.path()); }).rfind(Ansi("Impossible d'ouvrir le fichier"), 0),
        0u);
}

TEST(Rtf, LargeAnsiTextFillsTheDocumentPieceByPiece)
{
    // Lines of 80 characters with CR LF, one pair straddling the 1 MB piece boundary.
    std::string text;
    while (text.size() < (size_t(1) << 20) - 1)
        text += std::string(78, 'x') + "\xe9\r\n";
    // Cutting to 2^20−1 bytes and appending CR LF puts the CR at offset 2^20−1 and its LF at 2^20,
    // so the pair is split across the piece boundary.
    text.resize((size_t(1) << 20) - 1);
    text += "\r\nfin\rde\nl'\xe9tat";
    QTextDocument document;
    FillDocumentWithAnsi(document, text);
    const QString expected = PlainTextFromAnsi(text);
    EXPECT_EQ(document.toPlainText(), expected);
    // Each CR, whether in a CR LF pair or on its own, gives one "\n", and the lone LF in "de\nl'"
    // gives one more.
    EXPECT_EQ(expected.count('\n'), static_cast<qsizetype>(std::count(text.begin(), text.end(), '\r')) + 1);
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.isUndoAvailable());
}
