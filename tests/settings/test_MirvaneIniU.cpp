// Tests of TMirvaneIni's settings-file side: loading every key with its way of
// reading, filling a settings file with the missing keys, the search for the
// settings file, saving, and the derived connection strings. Real settings
// files in a temporary folder, the real registry store of the test home.
#include "SettingsTestSupport.h"

#include "tools/Errors.h"
#include "tools/ProfileFile.h"

#include <QObject>

#include <memory>

namespace {

// What an empty settings file holds after the first construction: every T, F
// and N key with its default, sections in the order of their first key.
const std::string kFilledFile = CrLfLines({
    "[General]",
    "debug=0",
    "BaseName=/opt/Mirvane/database/data.gdb",
    "SQLDialect=3",
    "BaseServer=",
    "UserName=client",
    "Password=pomelo",
    "DBAUserName=SYSDBA",
    "DBAPassword=tessaline",
    "MultiMirvane=0",
    "DBConnect=",
    "DBCopy=",
    "CafeteriaMode=0",
    "MVNPrintVersion=0",
    "SauvegardeSimple=0",
    "ArrondiVraiRemisePrincipe=0",
    "ArrondiVrai=0",
    "ServerExePath=C:\\Program Files\\Borland\\InterBase\\bin",
    "[Debug]",
    "Sourcepath=D:\\SOURCES\\MVNv2",
    "DebugScriptPath=D:\\SOURCES\\MVNv2/Scripts",
    "DebugEtatPath=D:\\SOURCES\\MVNv2/Etats",
    "[Backup]",
    "Disque dur=/opt/Mirvane/database/BackUp",
    "[ControleAcces]",
    "WaitSecondesBadgeForceRefus=60",
    "[Options]",
    "ActiverVisu_EtatCourrier=0",
    "affichePresencePrevue=0",
    "CheckMaxId=0",
    "debugLog=0",
    "LogPassages=0",
    "logPath=",
    "logLevel=0",
    "LogInDatabase=0",
    "NoShowImageAcces=0",
    "ConsultationSeule=0",
    "ExportationFiches=0",
    "ImportationFiches=0",
    "FilenameExportFiches=a:\\ExportFiches.txt",
    "ExportBellagro=0",
    "ImportBellagro=0",
    "EtabExporterBellagro=0",
    "IDImprimantePassageRegularise=0",
    "PassageReguleForfaitAdmission=0",
    "CheckDoublonImportPassage=0",
    "SearchIndivOnPassBadge=1",
    "[CartePuce]",
    "BadgeCartePuce=0",
    "BadgeCartePucePrioritaire=0",
    "BadgeCartePuceDelaiMemeBadge_ms=3000",
    "[Scanning]",
    "Scanning_EssaiBadge=0",
    "MultiScanning=0",
    "BadgeMalLuAfficher=0",
    "[ExportPDA]",
    "PDAOutFileName=\\Program Files\\MirvanePocket\\MirvanePocket.out",
    "[Affichage]",
    "BoutonsAccesRapide=0",
    "NoSkinOnMainForm=0",
    "RemboursementAutoDisplayMode=0",
    "TraiterBoursesDeductibleSeparemment=0",
    "[Etats]",
    "SaveEtatsValue=0",
    "SaveCourrier=0",
    "[log]",
    "logResa=0",
    "[Reservation]",
    "AutoValideResaClavier=0",
    "[foreignBase]",
    "connection=",
});

// What the save of a component that failed before loading anything writes:
// the 26 saved keys, every flag "0", both integers 0, every text empty.
const std::string kSavedByEmptyComponent = CrLfLines({
    "[General]",
    "debug=0",
    "SauvegardeSimple=0",
    "ArrondiVraiRemisePrincipe=0",
    "ArrondiVrai=0",
    "ServerExePath=",
    "[Debug]",
    "DebugScriptPath=",
    "DebugEtatPath=",
    "[Backup]",
    "Disque dur=",
    "[Options]",
    "ActiverVisu_EtatCourrier=0",
    "affichePresencePrevue=0",
    "CheckMaxId=0",
    "debugLog=0",
    "NoShowImageAcces=0",
    "ExportationFiches=0",
    "ImportationFiches=0",
    "FilenameExportFiches=",
    "EtabExporterBellagro=0",
    "SearchIndivOnPassBadge=0",
    "[CartePuce]",
    "BadgeCartePuce=0",
    "BadgeCartePucePrioritaire=0",
    "BadgeCartePuceDelaiMemeBadge_ms=0",
    "[Scanning]",
    "Scanning_EssaiBadge=0",
    "[ExportPDA]",
    "PDAOutFileName=",
    "[Etats]",
    "SaveEtatsValue=0",
    "SaveCourrier=0",
    "[affichage]",
    "NoSkinOnMainForm=0",
});

// The message of the error `action` raises, or "" when it raises none.
template <typename Action> AnsiString ErrorOf(Action action)
{
    try {
        action();
    } catch (const EMirvaneError& e) {
        return e.Message();
    }
    // Only EMirvaneError is caught; an exception of any other type passes through ErrorOf to the
    // test.
    return AnsiString();
}

// Fixture for the settings-file side. It points the stored install folder at the test folder, so a
// default-constructed TMirvaneIni looks for Folder()/Mirvane.ini, which is the IniPath() the tests
// write.
class MirvaneIniTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetInstallPath(Folder());
    }

    // A component loaded from a settings file holding `content`.
    std::unique_ptr<TMirvaneIni> Load(const std::string& content)
    {
        // The file is written before construction, because construction both reads it and adds any
        // missing key.
        WriteTestFile(IniPath(), content);
        return std::make_unique<TMirvaneIni>(nullptr, Folder());
    }
};

// An empty file gets every written key with its default, in reading order, giving exactly
// kFilledFile. LecteurChequeComNum reads 1 although it is not in kFilledFile, because integer keys
// are never added. ConnectString is the bare BaseName because BaseServer and DBConnect are empty.
TEST_F(MirvaneIniTest, EmptyFileIsFilledWithEveryKeyInReadingOrder)
{
    auto settings = Load("");
    EXPECT_EQ(ReadTestFile(IniPath()), kFilledFile);

    EXPECT_EQ(settings->IniFileName(), IniPath());
    EXPECT_EQ(settings->BaseName(), "/opt/Mirvane/database/data.gdb");
    EXPECT_EQ(settings->SQLDialect(), "3");
    EXPECT_EQ(settings->UserName(), "client");
    EXPECT_EQ(settings->Password(), "pomelo");
    EXPECT_EQ(settings->DBAUserName(), "SYSDBA");
    EXPECT_EQ(settings->DBAPassword(), "tessaline");
    EXPECT_EQ(settings->BaseServer(), "");
    EXPECT_EQ(settings->DebugScriptPath(), "D:\\SOURCES\\MVNv2/Scripts");
    EXPECT_EQ(settings->DebugEtatPath(), "D:\\SOURCES\\MVNv2/Etats");
    EXPECT_EQ(settings->BackupPath(), "/opt/Mirvane/database/BackUp");
    EXPECT_EQ(settings->WaitSecondesBadgeForceRefus(), 60);
    EXPECT_EQ(settings->BadgeCartePuceDelaiMemeBadge_ms(), 3000);
    EXPECT_EQ(settings->LecteurChequeComNum(), 1);
    EXPECT_TRUE(settings->SearchIndivOnPassBadge());
    EXPECT_FALSE(settings->debug());
    EXPECT_EQ(settings->ServerExePath(), "C:\\Program Files\\Borland\\InterBase\\bin");
    EXPECT_EQ(settings->ConnectString(), "/opt/Mirvane/database/data.gdb");

    // Saving a freshly filled file changes nothing in it.
    settings.reset();
    EXPECT_EQ(ReadTestFile(IniPath()), kFilledFile);
}

// After the first construction has filled the file, a second one finds every key, adds nothing and
// reads the same values.
TEST_F(MirvaneIniTest, SecondConstructionFindsEveryKeyAndWritesNothing)
{
    auto first = Load("");
    const std::string filled = ReadTestFile(IniPath());
    TMirvaneIni second(nullptr, Folder());
    EXPECT_EQ(ReadTestFile(IniPath()), filled);
    EXPECT_EQ(second.BaseName(), first->BaseName());
}

TEST_F(MirvaneIniTest, EmptyTextYieldsDefaultAndStaysEmptyInFile)
{
    // An empty BaseName is read as the default, but the empty text in the file is left as it is
    // rather than replaced.
    auto settings = Load("[General]\r\nBaseName=\r\n");
    EXPECT_EQ(settings->BaseName(), DefaultBaseName());
    EXPECT_EQ(ProfileReadString(IniPath(), "General", "BaseName", "absent"), "");
    // The file holds "[foreignBase]"; looking it up as "Foreignbase" shows that section names
    // match without regard to case.
    EXPECT_TRUE(ProfileKeyExists(IniPath(), "Foreignbase", "connection"));
}

TEST_F(MirvaneIniTest, SectionAndKeyNamesMatchWithoutRegardToCase)
{
    // DatabaseFolder keeps BaseName up to and including its last separator, so "/data/x.gdb" gives
    // "/data/". With no Backup key, BackupPath is that folder plus "BackUp": "/data/BackUp".
    auto settings = Load("[general]\r\nbasename=/data/x.gdb\r\nUSERNAME=marie\r\n");
    EXPECT_EQ(settings->BaseName(), "/data/x.gdb");
    EXPECT_EQ(settings->UserName(), "marie");
    EXPECT_EQ(settings->DatabaseFolder(), "/data/");
    EXPECT_EQ(settings->BackupPath(), "/data/BackUp");
}

// The same text goes into flags of three sections. Only the exact text "1" reads true; "true",
// "01", "2" and "" all read false.
TEST_F(MirvaneIniTest, FlagIsTrueOnlyForTheSingleCharacterOne)
{
    const struct
    {
        const char* stored;
        bool expected;
    } cases[] = {{"1", true}, {"0", false}, {"true", false}, {"01", false}, {"2", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto settings =
            Load(std::string("[General]\r\ndebug=") + c.stored + "\r\n[Options]\r\nCheckMaxId=" + c.stored +
                 "\r\n[Etats]\r\nSaveCourrier=" + c.stored + "\r\n");
        EXPECT_EQ(settings->debug(), c.expected);
        EXPECT_EQ(settings->CheckMaxId(), c.expected);
        EXPECT_EQ(settings->SaveCourrier(), c.expected);
    }
}

// Control characters and spaces are trimmed from both ends, so "\t1\x01" gives "1". An empty value
// is read as the default "3". Any other text, such as "2", "03" or "3 1", gives an empty dialect
// rather than a fallback.
TEST_F(MirvaneIniTest, SQLDialectIsTrimmedAndOnlyOneOrThreeKept)
{
    const struct
    {
        const char* stored;
        const char* expected;
    } cases[] = {{"3", "3"}, {"1", "1"},  {"  3  ", "3"}, {"\t1\x01", "1"}, {"", "3"},
                 {"2", ""},  {"3 1", ""}, {"03", ""},     {"x", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto settings = Load(std::string("[General]\r\nSQLDialect=") + c.stored + "\r\n");
        EXPECT_EQ(settings->SQLDialect(), c.expected);
    }
}

// Leading spaces are skipped, but a leading tab or any trailing character fails. A sign may come
// before "$", "x" or "0x", which mark hexadecimal. A hexadecimal value may use all 32 bits and
// wraps into the negatives ("$FFFFFFFF" gives -1, "$80000000" gives INT32_MIN). A decimal value
// must fit in int32_t. Leading zeros stay decimal: "007" gives 7.
TEST(TextToInt32, ConvertsDecimalAndHexadecimalTexts)
{
    const struct
    {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-5", -5},
        {"+7", 7},
        {"   12", 12},
        {"$10", 16},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"007", 7},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"abc", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {"$1G", std::nullopt},
        {"--1", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToInt32(c.text), c.expected);
    }
}

TEST_F(MirvaneIniTest, NumberKeysFallBackAsTheirRowsSay)
{
    // Each row puts the same text into five number keys. A failed conversion, including the
    // out-of-range "2147483648", gives each key's own fallback. WaitSecondesBadgeForceRefus also
    // turns 0 into 60, while the delay keeps 0. logLevel keeps the low 8 bits: -5 gives 251
    // (256-5) and 300 gives 44 (300-256).
    const struct
    {
        const char* stored;
        int32_t wait;       // WaitSecondesBadgeForceRefus: 0 and failures give 60
        int32_t delay;      // BadgeCartePuceDelaiMemeBadge_ms: failures give 3000
        uint8_t level;      // logLevel: low 8 bits, failures give 0
        int32_t bellagro;   // EtabExporterBellagro: failures give 0
        int32_t imprimante; // IDImprimantePassageRegularise: failures give 0
    } cases[] = {
        {"0", 60, 0, 0, 0, 0},
        {"abc", 60, 3000, 0, 0, 0},
        {"", 60, 3000, 0, 0, 0}, // empty reads as the default text
        {"-5", -5, -5, 251, -5, -5},
        {"300", 300, 300, 44, 300, 300},
        {"$10", 16, 16, 16, 16, 16},
        {" +7", 7, 7, 7, 7, 7},
        {"2147483648", 60, 3000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string v = c.stored;
        auto settings = Load("[ControleAcces]\r\nWaitSecondesBadgeForceRefus=" + v +
                             "\r\n[CartePuce]\r\nBadgeCartePuceDelaiMemeBadge_ms=" + v +
                             "\r\n[Options]\r\nlogLevel=" + v + "\r\nEtabExporterBellagro=" + v +
                             "\r\nIDImprimantePassageRegularise=" + v + "\r\n");
        EXPECT_EQ(settings->WaitSecondesBadgeForceRefus(), c.wait);
        EXPECT_EQ(settings->BadgeCartePuceDelaiMemeBadge_ms(), c.delay);
        EXPECT_EQ(settings->logLevel(), c.level);
        EXPECT_EQ(settings->EtabExporterBellagro(), c.bellagro);
        EXPECT_EQ(settings->IDImprimantePassageRegularise(), c.imprimante);
    }
}

TEST_F(MirvaneIniTest, IntegerKeysAreReadWithoutWritingAndFallBackSilently)
{
    // These keys are read as integers with TextToInt32's rules and never written back, so a
    // missing key stays missing. A failure gives the default silently: "abc" and "0x" give 1.
    // LecteurChequeComConnected and Prox_Badge5_chiffres are true only when the integer is exactly
    // 1, so "0X1" and "$1" are true and "2" is false.
    const struct
    {
        const char* stored; // nullptr: the keys are missing
        int32_t num;        // LecteurChequeComNum, default 1
        bool connected;     // LecteurChequeComConnected: the integer is 1
    } cases[] = {
        {nullptr, 1, false}, {"", 1, false},    {"0x10", 16, false}, {"0X1", 1, true},  {"1", 1, true},
        {"2", 2, false},     {"abc", 1, false}, {"$1", 1, true},     {"-3", -3, false}, {"0x", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        const std::string options = c.stored ? std::string("LecteurChequeComNum=") + c.stored +
                                                   "\r\nLecteurChequeComConnected=" + c.stored +
                                                   "\r\nProx_Badge5_chiffres=" + c.stored + "\r\n"
                                             : std::string();
        auto settings = Load("[Options]\r\n" + options);
        EXPECT_EQ(settings->LecteurChequeComNum(), c.num);
        EXPECT_EQ(settings->LecteurChequeComConnected(), c.connected);
        EXPECT_EQ(settings->Prox_Badge5_chiffres(), c.connected);
        EXPECT_EQ(ProfileKeyExists(IniPath(), "Options", "LecteurChequeComNum"), c.stored != nullptr);
        EXPECT_EQ(ProfileKeyExists(IniPath(), "Options", "LecteurChequeComConnected"), c.stored != nullptr);
        EXPECT_EQ(ProfileKeyExists(IniPath(), "Options", "Prox_Badge5_chiffres"), c.stored != nullptr);
    }
}

// Every key of the rows read without ignoring errors, so that a load writes
// only for the rows read ignoring errors.
std::string KeysOfStrictRowsOnly()
{
    // Walks kFilledFile one "\r\n"-ended line at a time. Section headers are kept, and any line
    // that starts with a listed "key=" is dropped (rfind(key, 0) == 0 tests for a prefix). The
    // result lacks only the keys read ignoring errors, so loading it would write only those.
    std::string text;
    std::string section;
    for (size_t start = 0; start < kFilledFile.size();) {
        const size_t end = kFilledFile.find("\r\n", start);
        const std::string line = kFilledFile.substr(start, end - start);
        start = end + 2;
        static const char* const ignoringErrors[] = {
            "MVNPrintVersion=",
            "WaitSecondesBadgeForceRefus=",
            "logLevel=",
            "BadgeCartePuceDelaiMemeBadge_ms=",
            "EtabExporterBellagro=",
            "IDImprimantePassageRegularise=",
            "PassageReguleForfaitAdmission=",
            "BoutonsAccesRapide=",
            "NoSkinOnMainForm=",
            "SaveEtatsValue=",
            "SaveCourrier=",
            "CheckDoublonImportPassage=",
            "logResa=",
            "AutoValideResaClavier=",
            "SearchIndivOnPassBadge=",
            "RemboursementAutoDisplayMode=",
            "TraiterBoursesDeductibleSeparemment=",
        };
        bool skip = false;
        for (const char* key : ignoringErrors)
            skip = skip || line.rfind(key, 0) == 0;
        if (!skip)
            text += line + "\r\n";
    }
    return text;
}

TEST_F(MirvaneIniTest, RowsReadIgnoringErrorsKeepTheirFallBacksWhenTheFileCannotBeWritten)
{
    const std::string content = KeysOfStrictRowsOnly();
    WriteTestFile(IniPath(), content);
    std::unique_ptr<TMirvaneIni> settings;
    {
        // With no write allowed, construction still succeeds, because each missing key here is
        // read ignoring errors and takes its fallback instead of being written.
        const FileSizeLimit noWrites(0);
        settings = std::make_unique<TMirvaneIni>(nullptr, Folder());
    }
    EXPECT_EQ(ReadTestFile(IniPath()), content);
    EXPECT_EQ(settings->WaitSecondesBadgeForceRefus(), 60);
    EXPECT_EQ(settings->BadgeCartePuceDelaiMemeBadge_ms(), 3000);
    EXPECT_EQ(settings->logLevel(), 0);
    // The missing MVNPrintVersion likewise stays at the field's false.
    EXPECT_FALSE(settings->SearchIndivOnPassBadge()); // the field's own false, not the default "1"
    EXPECT_FALSE(settings->MVNPrintVersion());
    EXPECT_EQ(settings->UserName(), "client");
    // The limit is set again so that the save run by reset() cannot write; the test expects the
    // save's failure not to escape.
    const FileSizeLimit noWrites(0);
    settings.reset(); // the save fails and its error is ignored
}

TEST_F(MirvaneIniTest, StrictReadThatCannotWriteEndsConstruction)
{
    // debug is present, but the other keys are missing and are read strictly. Adding the first of
    // them fails, so construction throws the write message and the file stays as it was.
    WriteTestFile(IniPath(), "[General]\r\ndebug=1\r\n");
    const FileSizeLimit noWrites(0);
    EXPECT_EQ(ErrorOf([&] { TMirvaneIni settings(nullptr, Folder()); }),
              Ansi("Impossible d'écrire dans ") + IniPath());
    EXPECT_EQ(ReadTestFile(IniPath()), "[General]\r\ndebug=1\r\n");
}

TEST_F(MirvaneIniTest, LoadStoppedPartWayLeavesTheUnreadKeysAlone)
{
    // A complete file but for "Sourcepath", with long saved values after it.
    std::string content = kFilledFile;
    const auto replace = [&content](const std::string& from, const std::string& to) {
        content.replace(content.find(from), from.size(), to);
    };
    replace("Sourcepath=D:\\SOURCES\\MVNv2\r\n", "");
    replace("Disque dur=/opt/Mirvane/database/BackUp",
            "Disque dur=/srv/sauvegardes/mirvane/etablissement/BackUp");
    replace("FilenameExportFiches=a:\\ExportFiches.txt",
            "FilenameExportFiches=/srv/echanges/fiches/export.txt");
    WriteTestFile(IniPath(), content);

    // Adding the missing key fails (the file may not grow); the save that
    // follows would shrink the file, so it could write.
    AnsiString error;
    {
        // The limit allows no growth beyond the current size, so adding "Sourcepath" fails. The
        // unchanged file afterwards shows that no later write replaced the long Backup and
        // FilenameExportFiches values with shorter ones, although the limit would have allowed
        // that.
        const FileSizeLimit noGrowth(content.size());
        error = ErrorOf([&] { TMirvaneIni settings(nullptr, Folder()); });
    }
    EXPECT_EQ(error, Ansi("Impossible d'écrire dans ") + IniPath());
    EXPECT_EQ(ReadTestFile(IniPath()), content);
}

TEST_F(MirvaneIniTest, SaveRewritesTheSavedKeysInNormalForm)
{
    // A complete file with odd values, and "NoSkinOnMainForm" in "[Affichage]".
    std::string odd = kFilledFile;
    const auto replace = [&odd](const std::string& from, const std::string& to) {
        const size_t at = odd.find(from);
        // Each replaced text must exist, otherwise the test would silently compare the wrong
        // files.
        ASSERT_NE(at, std::string::npos) << from;
        odd.replace(at, from.size(), to);
    };
    replace("debug=0\r\n", "debug=true\r\n");
    replace("DebugScriptPath=D:\\SOURCES\\MVNv2/Scripts", "DebugScriptPath=");
    replace("CheckMaxId=0", "CheckMaxId=1");
    replace("LogPassages=0", "LogPassages=yes");
    replace("BadgeCartePuceDelaiMemeBadge_ms=3000", "BadgeCartePuceDelaiMemeBadge_ms=abc");
    replace("EtabExporterBellagro=0", "EtabExporterBellagro=-$0A");
    replace("NoSkinOnMainForm=0", "NoSkinOnMainForm=1");
    replace("SearchIndivOnPassBadge=1", "SearchIndivOnPassBadge=01");

    // Expected result of the save: flags are saved as "1" or "0" from the value read, so "true"
    // and "01" become "0". The empty DebugScriptPath becomes its default. "abc" becomes 3000, and
    // "-$0A" becomes the decimal -10. CheckMaxId=1 and NoSkinOnMainForm=1 are read as true and
    // saved unchanged. NoSkinOnMainForm stays in the existing "[Affichage]" section because
    // section names match without regard to case.
    std::string expected = odd;
    const auto expect = [&expected](const std::string& from, const std::string& to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    expect("debug=true\r\n", "debug=0\r\n");
    expect("DebugScriptPath=", "DebugScriptPath=D:\\SOURCES\\MVNv2/Scripts");
    expect("BadgeCartePuceDelaiMemeBadge_ms=abc", "BadgeCartePuceDelaiMemeBadge_ms=3000");
    expect("EtabExporterBellagro=-$0A", "EtabExporterBellagro=-10");
    expect("SearchIndivOnPassBadge=01", "SearchIndivOnPassBadge=0");
    // LogPassages is not saved: it keeps its odd text.

    auto settings = Load(odd);
    EXPECT_EQ(ReadTestFile(IniPath()), odd); // loading a complete file writes nothing
    settings->SaveSettings();
    EXPECT_EQ(ReadTestFile(IniPath()), expected);
}

// The owner given to the constructor becomes the QObject parent. Deleting the owner destroys the
// component, and its save turns the debug text written meanwhile ("yes") back into "0", the value
// read at load.
TEST_F(MirvaneIniTest, OwnerDestroysTheComponentWhichThenSaves)
{
    WriteTestFile(IniPath(), "[General]\r\ndebug=true\r\n");
    auto owner = std::make_unique<QObject>();
    auto* settings = new TMirvaneIni(owner.get(), Folder());
    EXPECT_EQ(settings->parent(), owner.get());
    ProfileWriteString(IniPath(), "General", "debug", "yes");
    owner.reset();
    EXPECT_EQ(ProfileReadString(IniPath(), "General", "debug", ""), "0");
}

TEST_F(MirvaneIniTest, SaveFailingPartWayLeavesAWholeFile)
{
    auto settings = Load("");
    // Back to a file with one section only: the save must add all 26 keys, and
    // the size limit stops it once the file has grown by a few of them.
    const std::string start = "[General]\r\nUserName=marie\r\n";
    WriteTestFile(IniPath(), start);
    AnsiString error;
    {
        // 200 extra bytes let a few saved keys in before a write is refused; SaveSettings then
        // throws the write message.
        const FileSizeLimit limit(start.size() + 200);
        error = ErrorOf([&] { settings->SaveSettings(); });
    }
    EXPECT_EQ(error, Ansi("Impossible d'écrire dans ") + IniPath());

    // The file must be the start plus the first k saved keys, each whole:
    // replay the save key by key on a copy and look for that state.
    const std::string file = ReadTestFile(IniPath());
    const AnsiString replay = Folder() + "/replay.ini";
    WriteTestFile(replay, start);
    const struct
    {
        const char* section;
        const char* key;
        AnsiString value;
    } saved[] = {
        {"General", "debug", "0"},
        {"Debug", "DebugScriptPath", settings->DebugScriptPath()},
        {"Debug", "DebugEtatPath", settings->DebugEtatPath()},
        {"Backup", "Disque dur", settings->BackupPath()},
        {"General", "SauvegardeSimple", "0"},
        {"General", "ArrondiVraiRemisePrincipe", "0"},
        {"General", "ArrondiVrai", "0"},
        {"Options", "ActiverVisu_EtatCourrier", "0"},
        {"Options", "affichePresencePrevue", "0"},
        {"Options", "CheckMaxId", "0"},
        {"Options", "debugLog", "0"},
        {"Options", "NoShowImageAcces", "0"},
    };
    // The twelve keys are replayed on a copy in save order, stopping at the first state equal to
    // the saved file. keysWritten stays -1 if no prefix of the twelve matches, which would mean a
    // key was written only in part or out of order.
    int keysWritten = -1;
    for (int k = 0; k < int(std::size(saved)) && keysWritten < 0; ++k) {
        ProfileWriteString(replay, saved[k].section, saved[k].key, saved[k].value);
        if (ReadTestFile(replay) == file)
            keysWritten = k + 1;
    }
    EXPECT_GT(keysWritten, 1) << file;
    // A key saved later than the limit allows must not appear.
    EXPECT_EQ(file.find("SearchIndivOnPassBadge"), std::string::npos);
}

// Unlike SaveSettings, destruction swallows the failed write: no exception escapes, and the file
// keeps the "yes" written after loading.
TEST_F(MirvaneIniTest, DestructionIgnoresSaveErrors)
{
    auto settings = Load("");
    const std::string filled = ReadTestFile(IniPath());
    ProfileWriteString(IniPath(), "General", "debug", "yes");
    const std::string changed = ReadTestFile(IniPath());
    {
        const FileSizeLimit noWrites(0);
        EXPECT_NO_THROW(settings.reset());
    }
    EXPECT_EQ(ReadTestFile(IniPath()), changed);
    EXPECT_NE(changed, filled);
}

// SetConsultationSeule and WriteIniValue write the file at once. WriteIniValue creates a missing
// section and key. Under a zero size limit, each of them and SaveSettings raise the same write
// message.
TEST_F(MirvaneIniTest, SetConsultationSeuleWritesAtOnce)
{
    auto settings = Load("");
    settings->SetConsultationSeule(true);
    EXPECT_TRUE(settings->ConsultationSeule());
    EXPECT_EQ(ProfileReadString(IniPath(), "Options", "ConsultationSeule", ""), "1");
    settings->SetConsultationSeule(false);
    EXPECT_EQ(ProfileReadString(IniPath(), "Options", "ConsultationSeule", ""), "0");

    settings->WriteIniValue("Nouveau", "Cle", "valeur");
    EXPECT_EQ(ProfileReadString(IniPath(), "Nouveau", "Cle", ""), "valeur");

    const FileSizeLimit noWrites(0);
    EXPECT_EQ(ErrorOf([&] { settings->SetConsultationSeule(true); }),
              Ansi("Impossible d'écrire dans ") + IniPath());
    EXPECT_EQ(ErrorOf([&] { settings->WriteIniValue("Options", "x", "y"); }),
              Ansi("Impossible d'écrire dans ") + IniPath());
    EXPECT_EQ(ErrorOf([&] { settings->SaveSettings(); }), Ansi("Impossible d'écrire dans ") + IniPath());
}

TEST_F(MirvaneIniTest, SettingsFileIsLookedForInGivenFolderThenBesideProgramThenInstallPath)
{
    // Three candidate places: the folder given to the constructor, the program's own folder and
    // the stored install folder. Each holds a file with a different UserName, so the values show
    // which file was chosen.
    QTemporaryDir given;
    QTemporaryDir install;
    const AnsiString givenFolder = given.path().toLocal8Bit().toStdString();
    const AnsiString installFolder = install.path().toLocal8Bit().toStdString();
    const AnsiString beside = ExeRelativePath(SettingsFileName());
    SetInstallPath(installFolder);
    WriteTestFile(givenFolder + "/Mirvane.ini", "[General]\r\nUserName=given\r\n");
    WriteTestFile(beside, "[General]\r\nUserName=beside\r\n");
    WriteTestFile(installFolder + "/Mirvane.ini", "[General]\r\nUserName=install\r\n");

    {
        TMirvaneIni settings(nullptr, givenFolder);
        EXPECT_EQ(settings.IniFileName(), givenFolder + "/Mirvane.ini");
        EXPECT_EQ(settings.UserName(), "given");
        // Resolved once: later calls keep the path, whatever their folder.
        EXPECT_EQ(settings.ResolveIniFileName(installFolder), givenFolder + "/Mirvane.ini");
    }
    {
        // Folder() holds no settings file in this test, so the search moves on to the file beside
        // the program.
        TMirvaneIni settings(nullptr, Folder()); // a folder without a settings file
        EXPECT_EQ(settings.IniFileName(), beside);
        EXPECT_EQ(settings.UserName(), "beside");
    }
    {
        TMirvaneIni settings;
        EXPECT_EQ(settings.IniFileName(), beside);
    }
    // With the file beside the program gone, only the install folder is left for the next case.
    RemovePath(beside);
    {
        // A path to a file is not taken as a folder, so the search skips it and ends in the
        // install folder.
        TMirvaneIni settings(nullptr, givenFolder + "/Mirvane.ini"); // a file is no folder
        EXPECT_EQ(settings.IniFileName(), installFolder + "/Mirvane.ini");
        EXPECT_EQ(settings.UserName(), "install");
    }
    // The search created no file beside the program.
    EXPECT_FALSE(PathExists(beside));
}

TEST_F(MirvaneIniTest, MissingSettingsFileFailsAndLeavesTheSavedKeys)
{
    // No file exists in the install folder (which is Folder() here), so construction throws. Its
    // save still writes every saved key from the empty component: flags "0", integers 0 and empty
    // texts, giving kSavedByEmptyComponent.
    EXPECT_EQ(ErrorOf([&] { TMirvaneIni settings; }), "le fichier " + IniPath() + " n'existe pas");
    // The failed component still saved what it held.
    EXPECT_EQ(ReadTestFile(IniPath()), kSavedByEmptyComponent);

    // Reading that saved file: empty texts give their defaults, while "0" is a real value, so the
    // delay is 0 and SearchIndivOnPassBadge is false.
    TMirvaneIni next;
    EXPECT_EQ(next.DebugScriptPath(), "D:\\SOURCES\\MVNv2/Scripts");
    EXPECT_EQ(next.ServerExePath(), DefaultServerFolder());
    EXPECT_EQ(next.BadgeCartePuceDelaiMemeBadge_ms(), 0);
    EXPECT_FALSE(next.SearchIndivOnPassBadge());
}

TEST_F(MirvaneIniTest, MissingSettingsFileInMissingFolderCreatesNothing)
{
    // The install folder does not exist, so the failed component's save creates neither the folder
    // nor a file.
    const AnsiString folder = Folder() + "/absent";
    SetInstallPath(folder);
    EXPECT_EQ(ErrorOf([&] { TMirvaneIni settings; }), "le fichier " + folder + "/Mirvane.ini n'existe pas");
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(MirvaneIniTest, DBConnectGivesTheServerWhenNoneIsSet)
{
    // With BaseServer empty, the server is the part of DBConnect before its first ':' when that
    // part has more than one character. "d:\\x.gdb" (one letter), ":x.gdb" (nothing) and
    // "/d/x.gdb" (no colon) give an empty server, and "ab:c:d" gives "ab". A BaseServer set in the
    // file wins. ConnectString is DBConnect whenever DBConnect is set.
    const struct
    {
        const char* baseServer;
        const char* dbConnect;
        const char* expectedServer;
    } cases[] = {
        {"", "srv:/d/x.gdb", "srv"}, {"", "d:\\x.gdb", ""}, {"", ":x.gdb", ""},
        {"", "/d/x.gdb", ""},        {"", "ab:c:d", "ab"},  {"autre", "srv:/d/x.gdb", "autre"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbConnect);
        auto settings = Load(std::string("[General]\r\nBaseServer=") + c.baseServer +
                             "\r\nDBConnect=" + c.dbConnect + "\r\n");
        EXPECT_EQ(settings->DBConnect(), c.dbConnect);
        EXPECT_EQ(settings->BaseServer(), c.expectedServer);
        EXPECT_EQ(settings->ConnectString(), c.dbConnect);
    }
}

TEST_F(MirvaneIniTest, ConnectionStringsFollowServerAndBase)
{
    // ConnectString is "server:BaseName" when a server is set, otherwise BaseName alone; a set
    // DBConnect replaces both. DatabaseForFile puts the given file after the same prefix: the part
    // of DBConnect before the colon, else the server. DatabaseFolder comes from BaseName and ends
    // at its last '\\', '/' or ':', so "c:x.gdb" gives "c:" and "x.gdb" gives "".
    const struct
    {
        const char* general; // lines of section General
        const char* connect;
        const char* forOther; // DatabaseForFile("/e/autre.gdb")
        const char* folder;
    } cases[] = {
        {"BaseServer=srv\r\nBaseName=d:\\base\\x.gdb", "srv:d:\\base\\x.gdb", "srv:/e/autre.gdb",
         "d:\\base\\"},
        {"BaseName=C:\\Mirvane\\database\\data.gdb", "C:\\Mirvane\\database\\data.gdb", "/e/autre.gdb",
         "C:\\Mirvane\\database\\"},
        {"BaseName=/opt/base/x.gdb", "/opt/base/x.gdb", "/e/autre.gdb", "/opt/base/"},
        {"BaseServer=localhost\r\nBaseName=/opt/base/x.gdb", "localhost:/opt/base/x.gdb",
         "localhost:/e/autre.gdb", "/opt/base/"},
        {"BaseName=x.gdb", "x.gdb", "/e/autre.gdb", ""},
        {"BaseName=c:x.gdb", "c:x.gdb", "/e/autre.gdb", "c:"},
        {"BaseServer=srv\r\nBaseName=/b.gdb\r\nDBConnect=other/3051:/o.gdb", "other/3051:/o.gdb",
         "other/3051:/e/autre.gdb", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.general);
        auto settings = Load(std::string("[General]\r\n") + c.general + "\r\n");
        EXPECT_EQ(settings->ConnectString(), c.connect);
        EXPECT_EQ(settings->DatabaseForFile("/e/autre.gdb"), c.forOther);
        EXPECT_EQ(settings->DatabaseFolder(), c.folder);
    }
}

// The defaults are built on the install folder: DefaultDatabaseFolder is it plus "/database", and
// DefaultBaseName adds "/data.gdb" to that.
TEST(MirvaneIniConstants, AreBuiltOnTheDefaultInstallFolder)
{
    EXPECT_EQ(SettingsFileName(), "Mirvane.ini");
    EXPECT_EQ(DefaultInstallPath(), "/opt/Mirvane");
    EXPECT_EQ(RegistryKeyPath(), "\\software\\Mirvane");
    EXPECT_EQ(DefaultDatabaseFolder(), "/opt/Mirvane/database");
    EXPECT_EQ(DefaultBaseName(), "/opt/Mirvane/database/data.gdb");
}

} // namespace
