#pragma once
// TMirvaneIni, the suite's settings component: finds "Mirvane.ini", loads every
// setting of the suite into typed fields (writing missing keys back with their
// defaults), keeps the install folder and the "VieScolaire" flag in the
// per-user registry store, derives the connection strings, and writes a fixed
// subset of the settings back when it is destroyed.

#include "tools/AnsiText.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

// The unit's constants.
AnsiString SettingsFileName();      // "Mirvane.ini"
AnsiString DefaultInstallPath();    // "/opt/Mirvane"
AnsiString RegistryKeyPath();       // "\software\Mirvane" under HKEY_CURRENT_USER
AnsiString DefaultDatabaseFolder(); // DefaultInstallPath + "/database"
AnsiString DefaultBaseName();       // DefaultDatabaseFolder + "/data.gdb"
// The database server's folder when its registry entry gives none.
AnsiString DefaultServerFolder(); // "C:\Program Files\Borland\InterBase\bin"

// A settings text as a signed 32-bit integer: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing may follow. Decimal values must fit the signed
// 32-bit range; hexadecimal ones the unsigned 32-bit range (wrapping to a
// negative value above 7FFFFFFF). Empty when the text does not convert.
std::optional<int32_t> TextToInt32(const AnsiString& text);

class TMirvaneIni : public QObject
{
    Q_OBJECT

public:
    // Loads the settings. `iniFolder`, when not empty, is the first folder
    // searched for the settings file. Raises EMirvaneError "le fichier <path>
    // n'existe pas" when the settings file is missing, or the error of a
    // read whose errors are not ignored.
    explicit TMirvaneIni(QObject* owner = nullptr, const AnsiString& iniFolder = {});
    // Saves (SaveSettings), ignoring its errors.
    ~TMirvaneIni() override;

    TMirvaneIni(const TMirvaneIni&) = delete;
    TMirvaneIni& operator=(const TMirvaneIni&) = delete;

    // The settings file path: resolved on the first call (the folder given,
    // then the executable's folder, then InstallPath), then fixed.
    AnsiString ResolveIniFileName(const AnsiString& folder);
    // Writes the registry values and the 26 saved keys. Errors go to the caller.
    void SaveSettings();

    // Sets VieScolaire and writes it to the registry store at once.
    virtual void SetVieScolaire(bool value);
    // Sets ConsultationSeule and writes it to the settings file at once.
    virtual void SetConsultationSeule(bool value);
    // Writes one value into the settings file at once. Errors go to the caller.
    void WriteIniValue(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    // Sets DBConnect; takes BaseServer from it ("srv:path") when BaseServer is empty.
    void SetDBConnect(const AnsiString& value);

    // DBConnect, else BaseName, else BaseServer ":" BaseName.
    AnsiString ConnectString() const;
    // The connection string of another database file on the configured server.
    AnsiString DatabaseForFile(const AnsiString& fileName) const;
    // BaseName up to and including its last "/", "\" or ":"; empty without any.
    AnsiString DatabaseFolder() const;
    AnsiString DefaultDebugScriptPath() const; // Sourcepath joined with "Scripts"
    AnsiString DefaultDebugEtatPath() const;   // Sourcepath joined with "Etats"

    // Read access to every setting, named after its key.
    const AnsiString& IniFileName() const { return m_IniFileName; }
    const AnsiString& InstallPath() const { return m_InstallPath; }
    const AnsiString& BaseName() const { return m_BaseName; }
    const AnsiString& UserName() const { return m_UserName; }
    const AnsiString& Password() const { return m_Password; }
    const AnsiString& DBAUserName() const { return m_DBAUserName; }
    const AnsiString& DBAPassword() const { return m_DBAPassword; }
    const AnsiString& BaseServer() const { return m_BaseServer; }
    bool debug() const { return m_debug; }
    bool VieScolaire() const { return m_VieScolaire; }
    bool ConsultationSeule() const { return m_ConsultationSeule; }
    int32_t WaitSecondesBadgeForceRefus() const { return m_WaitSecondesBadgeForceRefus; }
    bool SauvegardeSimple() const { return m_SauvegardeSimple; }
    bool ActiverVisu_EtatCourrier() const { return m_ActiverVisu_EtatCourrier; }
    bool ArrondiVraiRemisePrincipe() const { return m_ArrondiVraiRemisePrincipe; }
    const AnsiString& DBCopy() const { return m_DBCopy; }
    const AnsiString& DBConnect() const { return m_DBConnect; }
    const AnsiString& SQLDialect() const { return m_SQLDialect; }
    const AnsiString& DebugScriptPath() const { return m_DebugScriptPath; }
    const AnsiString& DebugEtatPath() const { return m_DebugEtatPath; }
    const AnsiString& BackupPath() const { return m_BackupPath; }
    const AnsiString& Sourcepath() const { return m_Sourcepath; }
    bool affichePresencePrevue() const { return m_affichePresencePrevue; }
    bool CheckMaxId() const { return m_CheckMaxId; }
    const AnsiString& logPath() const { return m_logPath; }
    bool debugLog() const { return m_debugLog; }
    bool LogPassages() const { return m_LogPassages; }
    bool logResa() const { return m_logResa; }
    uint8_t logLevel() const { return m_logLevel; }
    bool LogInDatabase() const { return m_LogInDatabase; }
    bool NoShowImageAcces() const { return m_NoShowImageAcces; }
    bool ArrondiVrai() const { return m_ArrondiVrai; }
    bool BoutonsAccesRapide() const { return m_BoutonsAccesRapide; }
    bool NoSkinOnMainForm() const { return m_NoSkinOnMainForm; }
    bool BadgeCartePuce() const { return m_BadgeCartePuce; }
    bool BadgeCartePucePrioritaire() const { return m_BadgeCartePucePrioritaire; }
    int32_t BadgeCartePuceDelaiMemeBadge_ms() const { return m_BadgeCartePuceDelaiMemeBadge_ms; }
    const AnsiString& PDAOutFileName() const { return m_PDAOutFileName; }
    bool CheckDoublonImportPassage() const { return m_CheckDoublonImportPassage; }
    bool Scanning_EssaiBadge() const { return m_Scanning_EssaiBadge; }
    bool MultiScanning() const { return m_MultiScanning; }
    bool BadgeMalLuAfficher() const { return m_BadgeMalLuAfficher; }
    bool ExportationFiches() const { return m_ExportationFiches; }
    bool ImportationFiches() const { return m_ImportationFiches; }
    const AnsiString& FilenameExportFiches() const { return m_FilenameExportFiches; }
    bool ExportBellagro() const { return m_ExportBellagro; }
    bool ImportBellagro() const { return m_ImportBellagro; }
    int32_t EtabExporterBellagro() const { return m_EtabExporterBellagro; }
    const AnsiString& ServerExePath() const { return m_ServerExePath; }
    int32_t IDImprimantePassageRegularise() const { return m_IDImprimantePassageRegularise; }
    bool PassageReguleForfaitAdmission() const { return m_PassageReguleForfaitAdmission; }
    bool SaveEtatsValue() const { return m_SaveEtatsValue; }
    bool SaveCourrier() const { return m_SaveCourrier; }
    bool AutoValideResaClavier() const { return m_AutoValideResaClavier; }
    bool MVNPrintVersion() const { return m_MVNPrintVersion; }
    bool SearchIndivOnPassBadge() const { return m_SearchIndivOnPassBadge; }
    const AnsiString& ForeignBaseConnection() const { return m_ForeignBaseConnection; }
    bool MultiMirvane() const { return m_MultiMirvane; }
    bool Prox_Badge5_chiffres() const { return m_Prox_Badge5_chiffres; }
    bool CafeteriaMode() const { return m_CafeteriaMode; }
    bool LecteurChequeComConnected() const { return m_LecteurChequeComConnected; }
    int32_t LecteurChequeComNum() const { return m_LecteurChequeComNum; }
    bool RemboursementAutoDisplayMode() const { return m_RemboursementAutoDisplayMode; }
    bool TraiterBoursesDeductibleSeparemment() const { return m_TraiterBoursesDeductibleSeparemment; }

private:
    void ReadInstallPath();
    void SaveRegistry();
    void LoadSettings();

    // The ways of reading one key of the settings file.
    AnsiString ReadText(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
    bool ReadFlag(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
    int32_t ReadNumber(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
    int32_t ReadInteger(const AnsiString& section, const AnsiString& key, int32_t defaultValue) const;

    AnsiString m_IniFileName;
    AnsiString m_InstallPath;
    AnsiString m_BaseName;
    AnsiString m_UserName;
    AnsiString m_Password;
    AnsiString m_DBAUserName;
    AnsiString m_DBAPassword;
    AnsiString m_BaseServer;
    bool m_debug = false;
    bool m_VieScolaire = false;
    bool m_ConsultationSeule = false;
    int32_t m_WaitSecondesBadgeForceRefus = 0;
    bool m_SauvegardeSimple = false;
    bool m_ActiverVisu_EtatCourrier = false;
    bool m_ArrondiVraiRemisePrincipe = false;
    AnsiString m_DBCopy;
    AnsiString m_DBConnect;
    AnsiString m_SQLDialect;
    AnsiString m_DebugScriptPath;
    AnsiString m_DebugEtatPath;
    AnsiString m_BackupPath;
    AnsiString m_Sourcepath;
    bool m_affichePresencePrevue = false;
    bool m_CheckMaxId = false;
    AnsiString m_logPath;
    bool m_debugLog = false;
    bool m_LogPassages = false;
    bool m_logResa = false;
    uint8_t m_logLevel = 0;
    bool m_LogInDatabase = false;
    bool m_NoShowImageAcces = false;
    bool m_ArrondiVrai = false;
    bool m_BoutonsAccesRapide = false;
    bool m_NoSkinOnMainForm = false;
    bool m_BadgeCartePuce = false;
    bool m_BadgeCartePucePrioritaire = false;
    int32_t m_BadgeCartePuceDelaiMemeBadge_ms = 0;
    AnsiString m_PDAOutFileName;
    bool m_CheckDoublonImportPassage = false;
    bool m_Scanning_EssaiBadge = false;
    bool m_MultiScanning = false;
    bool m_BadgeMalLuAfficher = false;
    bool m_ExportationFiches = false;
    bool m_ImportationFiches = false;
    AnsiString m_FilenameExportFiches;
    bool m_ExportBellagro = false;
    bool m_ImportBellagro = false;
    int32_t m_EtabExporterBellagro = 0;
    AnsiString m_ServerExePath;
    int32_t m_IDImprimantePassageRegularise = 0;
    bool m_PassageReguleForfaitAdmission = false;
    bool m_SaveEtatsValue = false;
    bool m_SaveCourrier = false;
    bool m_AutoValideResaClavier = false;
    bool m_MVNPrintVersion = false;
    bool m_SearchIndivOnPassBadge = false;
    AnsiString m_ForeignBaseConnection;
    bool m_MultiMirvane = false;
    bool m_Prox_Badge5_chiffres = false;
    bool m_CafeteriaMode = false;
    bool m_LecteurChequeComConnected = false;
    int32_t m_LecteurChequeComNum = 0;
    bool m_RemboursementAutoDisplayMode = false;
    bool m_TraiterBoursesDeductibleSeparemment = false;
};

// The program-wide settings component, made at start-up and never destroyed
// (not owned through this pointer); nullptr before start-up.
extern TMirvaneIni* Settings;

// Makes `settings` the program-wide component: `Settings` points at it from
// then on, and it is never destroyed, so that it never writes anything back.
// A process that starts the program several times (the tests) keeps each one;
// none of them counts as a leak for the leak checker.
void KeepProgramSettings(std::unique_ptr<TMirvaneIni> settings);
