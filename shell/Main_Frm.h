#pragma once
#include <QHeaderView>
#include <QList>
#include <QMainWindow>
#include <QTableView>

#include "ResearchExport.h"

#include <vector>

class QAction;
class QSocketNotifier;
class QMenu;
class QToolBar;

namespace dovrel {
class TDovrel_DataModule;
}

// The grid's title row: bold navy titles that are buttons; a sorted column's title carries an arrow of its
// direction and, when two or more columns are sorted, its position in the order.
class TSortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TSortHeader(QWidget* parent = nullptr);
    // The sort order the titles show ("FIO", "AGE DESC", ...).
    void setSortFields(const QStringList& fields);
    // A column's title as it is drawn: whole unless the column is too narrow for the title itself (the sort mark
    // has a strip of its own above it).
    QString titleShown(int logicalIndex) const;

signals:
    // A click on a title; `ctrl` when the Ctrl key was held.
    void titleClicked(int section, bool ctrl);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont titleFont() const;
    QFont markFont() const;
    int markHeight() const;

    QStringList sortFields_;
    Qt::KeyboardModifiers pressModifiers_;
};

// The examinee grid: read-only, whole rows, several rows selectable. It keeps the order in which rows were
// selected, because deletion and the transfer clipboard take the examinees in that order.
class TExamineeGrid : public QTableView {
    Q_OBJECT
public:
    explicit TExamineeGrid(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;

    // ID_USER of the selected rows in the order they were selected; the current row alone when none is selected.
    QList<qint64> selectedIds() const;
    // How many rows are selected.
    int selectedCount() const { return static_cast<int>(selectionOrder_.size()); }
    qint64 currentId() const;
    // Makes a row current (and the only selected one); a row outside the list makes the nearest one current.
    void setCurrentRow(int row);

    // Fitting the column widths to the grid's width. The widths the columns are given (their own widths) are
    // kept, and scaled to the grid's width while fitting is on.
    void setBestFit(bool on);
    bool bestFit() const { return bestFit_; }
    void setOwnWidth(int column, int width);
    void fitColumns();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void trackSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void columnResizedByUser(int column, int oldSize, int newSize);
    QList<int> visibleColumns() const;

    QList<qint64> selectionOrder_;
    std::vector<int> ownWidths_;
    bool bestFit_ = true;
    bool fitting_ = false;
};

// The main window: the examinees of the open database and every command of the shell.
class TDovrel_Form : public QMainWindow {
    Q_OBJECT
public:
    explicit TDovrel_Form(dovrel::TDovrel_DataModule& dm, QWidget* parent = nullptr);
    ~TDovrel_Form() override;

    // The caption: "Veltara Shell", then " - " and the open database's name once one is open.
    void updateCaption();
    // Shows the list of the open database (after the chooser at start-up) with its first row current.
    void showList();

    TExamineeGrid* grid() const { return DBGridEh1; }

    // The window's placement, per user (group "Form").
    void savePlacement();
    void restorePlacement();

public slots:
    void NewDBExecute();
    void OpenDBExecute();
    void ExitExecute();
    void AddTestExecute();
    void EditTestExecute();
    void DelTestExecute();
    void CutTestExecute();
    void CopyTestExecute();
    void PasteTestExecute();
    void SeekTestExecute();
    void SearchNextExecute();
    void GroupExecute();
    // "Резервная копия...": a backup of the data folder (the files); on a server, where to read how it is done.
    void BackupExecute();
    void BestFitExecute();
    void HelpExecute();
    void InternetHelpExecute();
    void AboutExecute();
    // The testing menu's and the export menu's items of a module (named after its section).
    void ShowTestSoftware(const QString& moduleName);
    void ExpExcelClick(const QString& moduleName);
    // The export menu's "Данные для исследования...": the research export of the open database.
    void ResearchExportClick();
    // A click on a column title: the new sort order, then SortField.
    void DBGridEh1TitleBtnClick(int section, bool ctrl);

signals:
    // The user closed the window (Exit or the close box): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut = {}, const QIcon& icon = {});
    void createActions();
    void createMenus();
    void createGrid();
    // FormCreate's part for the modules: one grid column (110 pixels) and two menu items per module.
    void createModuleItems();
    // The commands that need an examinee follow whether the list has rows; paste and find-next their own rules.
    void updateEnableStates();
    // Reloads the list in the order of SortFields and keeps the current examinee (SortField).
    void SortField();
    // ShowUserForm: the examinee editor in mode "Add" or "Edit".
    void ShowUserForm(const QString& mode);
    // Reloads the list and makes `id` current, or the row at `fallbackRow` when it is gone.
    void reloadKeeping(qint64 id, int fallbackRow = 0);
    void copyOrCut(bool cut);
    // Another workstation changed examinees (a server): the list is reloaded, the current examinee kept current.
    void othersChanged();

    dovrel::TDovrel_DataModule& dm_;
    QSocketNotifier* notifier_ = nullptr;             // the other workstations' notices, on a server
    dovrel::research::ExportOptions researchOptions_; // what the user chose at the last research export

    QAction* NewDB;
    QAction* OpenDB;
    QAction* Exit;
    QAction* AddTest;
    QAction* EditTest;
    QAction* DelTest;
    QAction* CutTest;
    QAction* CopyTest;
    QAction* PasteTest;
    QAction* SeekTest;
    QAction* SearchNext;
    QAction* Group;
    QAction* Backup;
    QAction* BestFit;
    QAction* Help;
    QAction* InternetHelp;
    QAction* About;

    QMenu* Testing_Menu;
    QMenu* ExportExcel_Menu;
    QAction* ResearchExport;
    QMenu* Grid_PopupMenu;
    QToolBar* Tool_Bar;
    TExamineeGrid* DBGridEh1;
    TSortHeader* header_;
};
