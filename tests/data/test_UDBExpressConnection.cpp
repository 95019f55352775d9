// The connection data module: its stored parameter list, the settings it
// takes at creation, its behaviour without a settings file, and the
// connection kept open by its bound CDS.
#include "data/UDBExpressConnection.h"
#include "support/FirebirdTestDb.h"
#include "support/MessageRecorder.h"
#include "tools/Constantes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DataModuleTest : public ::testing::Test
{
protected:
    // QTemporaryDir can fail to create its folder, and every settings file below is written there.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A settings file in the test's folder with these lines of [General].
    void WriteSettings(const std::string& generalLines)
    {
        // The module is given this folder and reads Mirvane.ini from it.
        QFile file(m_dir.path() + "/Mirvane.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Lines are separated by CR LF, so each caller line must end with \r\n.
        const std::string text = "[General]\r\n" + generalLines;
        file.write(text.c_str());
    }
    AnsiString Folder() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
    MessageRecorder m_recorder;
    // Shorthand for the recorder's list of the messages shown.
    std::vector<AnsiString>& m_messages = m_recorder.messages;
};

TEST_F(DataModuleTest, ParameterListInOrderWithTheSettingsValues)
{
    // Both DBConnect and BaseServer are given. The expected Database shows that DBConnect is the
    // one used.
    WriteSettings("UserName=ana\r\nPassword=secret\r\nDBConnect=srv:/data/x.gdb\r\nBaseServer=other\r\n"
                  "SQLDialect=1\r\n");
    TDBExpressConnection module(nullptr, Folder());
    EXPECT_TRUE(m_messages.empty());
    // Fixed order with the settings' values filled in; UserName lands in User_Name.
    EXPECT_EQ(module.Database->Params().Lines(),
              (std::vector<AnsiString>{"DriverName=Interbase", "Database=srv:/data/x.gdb",
                                       "RoleName=RoleName", "User_Name=ana", "Password=secret",
                                       "ServerCharSet=", "SQLDialect=1", "BlobSize=-1", "CommitRetain=False",
                                       "WaitOnLocks=True", "ErrorResourceFile=", "LocaleCode=0000",
                                       "Interbase TransIsolation=ReadCommited", "Trim Char=False"}));
    EXPECT_FALSE(module.Database->LoginPrompt);
    EXPECT_FALSE(module.Database->KeepConnection);
    EXPECT_EQ(module.Database->VendorLib, "libfbclient.so.2");
    EXPECT_FALSE(module.Database->Connected());
    EXPECT_EQ(module.CDS->Connection(), module.Database);
    EXPECT_EQ(module.CDS->objectName(), "CDS");
    EXPECT_TRUE(module.CDS->CommitEachAction);
    EXPECT_FALSE(module.CDS->DefaultReconcileError);
}

TEST_F(DataModuleTest, DatabaseFromServerAndPathAndDialectOnlyOneOrThree)
{
    struct
    {
        const char* settings;
        const char* database;
        const char* dialect;
    } cases[] = {
        {"BaseServer=srv\r\nBaseName=/base/data.gdb\r\nSQLDialect=2\r\n", "srv:/base/data.gdb", "3"},
        {"BaseServer=\r\nBaseName=/base/local.gdb\r\nSQLDialect=3\r\n", "/base/local.gdb", "3"},
        {"BaseServer=srv\r\nBaseName=/b.gdb\r\nSQLDialect=1\r\n", "srv:/b.gdb", "1"},
    };
    for (const auto& c : cases) {
        WriteSettings(c.settings);
        TDBExpressConnection module(nullptr, Folder());
        EXPECT_EQ(module.Database->Params().Value("Database"), c.database) << c.settings;
        EXPECT_EQ(module.Database->Params().Value("SQLDialect"), c.dialect) << c.settings;
    }
}

TEST_F(DataModuleTest, MissingSettingsFileIsShownAndTheModuleKeepsItsStoredState)
{
    std::vector<AnsiString> shown;
    // Catches the error shown while the module is being built. The previous handler is restored
    // right after.
    auto previous =
        SetDataModuleErrorHandler([&](const std::exception& e) { shown.push_back(ExceptionMessage(e)); });
    TDBExpressConnection module(nullptr, Folder());
    SetDataModuleErrorHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Mirvane.ini n'existe pas"), std::string::npos) << shown[0];
    // Without a file, the module keeps its stored parameters and has no settings object.
    EXPECT_EQ(module.Settings(), nullptr);
    EXPECT_EQ(module.Database->Params().Value("Database"), "localhost:/opt/Mirvane/database/data.gdb");
    EXPECT_EQ(module.Database->Params().Value("User_Name"), "client");
    EXPECT_EQ(module.Database->Params().Value("Password"), "pomelo");
    EXPECT_EQ(module.CDS->Connection(), nullptr) << "CDS stays unbound";

    // Without a handler installed the message goes to DisplayMessage.
    TDBExpressConnection again(nullptr, Folder());
    // The handler was restored before this module was built, so the message reaches the recorder.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("n'existe pas"), std::string::npos);
}

TEST_F(DataModuleTest, ConnectionStaysOpenAfterALoadBecauseCdsIsBound)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (5);");
    WriteSettings("UserName=SYSDBA\r\nPassword=x\r\nDBConnect=" + db->DatabaseString() + "\r\n");
    TDBExpressConnection module(nullptr, Folder());
    // The selection below gets its connection from CurrentConnection, and the next line sets it.
    CurrentConnection = module.Database;
    {
        TTarnClientDataSet selection(nullptr, GetCurrentConnection());
        selection.OpenSQL("SELECT A FROM T");
        EXPECT_EQ(selection.Fields(0).AsString(), "5");
        // The module's CDS is also bound, so two bound sets keep the connection open after the
        // load.
        EXPECT_TRUE(module.Database->Connected());
    }
    // Cleared before Close so the global no longer refers to the module's connection.
    CurrentConnection = nullptr;
    module.Database->Close();
    EXPECT_FALSE(module.Database->Connected());
}

TEST_F(DataModuleTest, ReconcileErrorTakesTheDialogChoice)
{
    WriteSettings("UserName=ana\r\n");
    TDBExpressConnection module(nullptr, Folder());
    TReconcileAction action = TReconcileAction::Skip;
    // The module's own handler answers Abort when no dialog returns a choice. It does not fill
    // LastReconcileError.
    module.CDS->OnReconcileError(module.CDS, EMirvaneError("x"), TUpdateKind::Delete, action);
    EXPECT_EQ(action, TReconcileAction::Abort) << "no dialog: abort";
    EXPECT_TRUE(module.CDS->LastReconcileError.empty()) << "the module's handler replaced the default one";
    auto previous = SetReconcileErrorDialog(
        [](TTarnClientDataSet*, const EMirvaneError&, TUpdateKind) { return TReconcileAction::Correct; });
    module.CDS->OnReconcileError(module.CDS, EMirvaneError("x"), TUpdateKind::Delete, action);
    SetReconcileErrorDialog(previous);
    EXPECT_EQ(action, TReconcileAction::Correct);
}

} // namespace
