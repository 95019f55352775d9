#pragma once
// TFormSelectSQL, the query tool's main window: shows the database in use and
// lets the operator switch to another database file, type or load a SQL query,
// and run it into the result report or a CSV file.
//
// The handlers catch nothing: an error ends the handler and is shown in the
// application's error box (by the button's connection), after which the event
// loop goes on.

#include "app/core/QueryText.h"
#include "tools/AnsiText.h"
#include "ui/PlatformDialogs.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TMirvaneIni;
class TSQLConnection;
class TTarnClientDataSet;

class TFormSelectSQL : public QWidget
{
    Q_OBJECT
public:
    // Client area at design time; the anchored controls follow its changes.
    static constexpr int DesignClientWidth = 621;
    static constexpr int DesignClientHeight = 359;
    // The largest file text the query area takes, in bytes.
    static constexpr qint64 MemoCapacity = QueryFileCapacity;

    // `database` is the data module's connection and `settings` the
    // program-wide settings component; neither is owned.
    TFormSelectSQL(TSQLConnection* database, const TMirvaneIni* settings, QWidget* parent = nullptr);
    ~TFormSelectSQL() override;

    // Components, in declaration order.
    QPlainTextEdit* Memo1;
    QPushButton* ButtonSelect;
    QPushButton* ButtonLoadFile;
    FileDialogRequest OpenDialog1;
    // The current result set: an unopened placeholder until the first run,
    // then the result of the last run. Replaced (and the previous one freed)
    // by every run.
    std::unique_ptr<TTarnClientDataSet> CDS;
    QPushButton* ButtonExportCSv;
    QLabel* Label1;
    QLabel* LabelBase;
    QPushButton* Buttonbase;
    FileDialogRequest OpenDialogBase;

    // Shows the connection's "Database" parameter in LabelBase.
    void FormCreate();
    // Lets the operator pick a database file, reconnects, refreshes LabelBase.
    void ButtonbaseClick();
    // Replaces the query text with the text of a file the operator picks.
    void ButtonLoadFileClick();
    // Runs the query of Memo1 into a new result set, then shows the report
    // (`sender`'s Tag 0) or exports it to CSV (any other Tag).
    void ButtonSelectClick(QObject* sender);
    // Asks for a CSV file name and writes the result set there.
    void ButtonExportCSvClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDatabase();

    TSQLConnection* m_database;
    const TMirvaneIni* m_settings;
};
