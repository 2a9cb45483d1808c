/*
 * Runs the shell's main window: a grid over the examinee list model, a header that draws and
 * reports sort choices, and the menus, tool bar and pop-up menu whose commands call the data
 * module. Most commands run inside guarded, change data through dm_, then call reloadKeeping or
 * showList, which reopen the list and put the current row back on the same examinee where it still
 * exists. TSortHeader draws marks from the sort field list it is given and emits titleClicked with
 * the Ctrl state from the press. TExamineeGrid records the order in which rows were selected, by
 * ID_USER, and keeps a width of its own for each column, either applied as is or scaled to fill
 * the view when best fit is on. The window's geometry is saved at close and around each test
 * module run, and on a server a socket notifier reloads the list when other workstations change
 * data.
 */
#include "Main_Frm.h"

#include "About_Frm.h"
#include "AddDB_Frm.h"
#include "Application.h"
#include "Backup_Frm.h"
#include "DB_Frm.h"
#include "DataMod.h"
#include "DataServer.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Group_Frm.h"
#include "ProgramFolder.h"
#include "ResearchData.h"
#include "ResearchExport_Frm.h"
#include "Sorting.h"
#include "Sour_Frm.h"
#include "User_Frm.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <set>

using namespace dovrel;

namespace {

// The colour of header titles and sort marks.
const QColor kNavy(0, 0, 0x80);
// The window size used on first start, when no saved geometry can be restored.
constexpr int kDesignWidth = 891;
constexpr int kDesignHeight = 633;
// The width each module's date column starts with.
constexpr int kModuleColumnWidth = 110;
// The header's minimum section size, and the floor for every width the fitting code computes.
constexpr int kMinColumnWidth = 24;
// Space left on each side of a header title; both eliding and the content width subtract or add
// twice this.
constexpr int kTitleMargin = 4;

// savePlacement and restorePlacement both open the same per-user store through this, so the key
// one writes is the key the other reads.
QSettings placementSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Veltara"), QStringLiteral("Dovrel"));
}

// The static_cast is unchecked; the grid of this window is given dm_.userQuery() in createGrid,
// and every caller here passes the grid's model.
const ExamineeModel& examinees(const QAbstractItemModel* model)
{
    return *static_cast<const ExamineeModel*>(model);
}

} // namespace

// --- Title row ---------------------------------------------------------------------------------------------------

TSortHeader::TSortHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Sections are clickable so that clicks reach titleClicked; the built-in sort indicator is off
    // because paintSection draws its own mark.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(kMinColumnWidth);
    // sectionClicked fires on release, so the Ctrl state comes from pressModifiers_, recorded at
    // the press; Ctrl makes the click add to the sort rather than replace it.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(section, pressModifiers_.testFlag(Qt::ControlModifier)); });
}

// Stores the list whose entries paintSection marks, and repaints at once so the marks follow a new
// order.
void TSortHeader::setSortFields(const QStringList& fields)
{
    sortFields_ = fields;
    viewport()->update();
}

void TSortHeader::mousePressEvent(QMouseEvent* event)
{
    // Recorded before the base class handles the press, which is where a click on a section
    // begins.
    pressModifiers_ = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

QFont TSortHeader::titleFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QFont TSortHeader::markFont() const
{
    QFont small = font();
    // The mark is drawn at 80% of the header's point size, so the strip above the title stays
    // small.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    return small;
}

int TSortHeader::markHeight() const
{
    return QFontMetrics(markFont()).height();
}

QString TSortHeader::titleShown(int logicalIndex) const
{
    // Without a model there is no title, and an empty text is elided.
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // The title is cut with an ellipsis to the section width less both margins: a 110-pixel
    // section leaves 102 pixels of bold text.
    return QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, sectionSize(logicalIndex) - 2 * kTitleMargin);
}

// Makes the header wide enough for the whole bold title plus margins, and tall enough for the mark
// strip, one title line and 8 pixels.
QSize TSortHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QFontMetrics fm(titleFont());
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    size.setWidth(std::max(size.width(), fm.horizontalAdvance(text) + 2 * kTitleMargin));
    size.setHeight(std::max(size.height(), markHeight() + fm.height() + 8));
    return size;
}

void TSortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // An empty section or a header with no model draws nothing.
    if (!rect.isValid() || !model())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // The style must not draw its own sort arrow on top of the mark drawn below.
    opt.sortIndicator = QStyleOptionHeader::None;
    opt.textAlignment = Qt::AlignCenter;
    if (isEnabled())
        opt.state |= QStyle::State_Enabled;
    // The title colour is set on the option's palette, so the label drawn at the end uses it.
    opt.palette.setColor(QPalette::ButtonText, kNavy);

    painter->save();
    // The section background goes first, so the mark and the title are drawn over it.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // The mark has a strip of its own above the title, so that even a narrow column keeps its whole title: a small
    // arrow of the direction, centred, and the position beside it when several columns are sorted.
    const int strip = markHeight();
    // The mark is looked up by the column's field name (FieldRole), the same names the sort field
    // list holds, not by section index.
    const QString field = model()->headerData(logicalIndex, orientation(), ExamineeModel::FieldRole).toString();
    if (const auto mark = sortMarkOf(sortFields_, field)) {
        const QFont small = markFont();
        const QFontMetrics smallFm(small);
        // The arrow is at least 7 pixels wide, and grows with the strip height for larger fonts.
        const int arrow = std::max(7, strip / 2 + 1);
        // With a single sort field the position would always be 1, so only the arrow is drawn.
        const QString number = sortFields_.size() >= 2 ? QString::number(mark->position) : QString();
        const int numberWidth = number.isEmpty() ? 0 : smallFm.horizontalAdvance(number) + 2;
        // Arrow and number are centred as one group: with a centre at x 50, a 7-pixel arrow and an
        // 8-pixel number, left is 50.5 - 7.5 = 43.
        const qreal left = rect.center().x() + 0.5 - (arrow + numberWidth) / 2.0;
        const qreal cx = left + arrow / 2.0;
        const qreal cy = rect.top() + 2 + strip / 2.0;
        // The triangle is flatter than it is wide, 0.55 of its width in height.
        const qreal h = arrow * 0.55;
        QPainterPath triangle;
        // A descending sort points the arrow down, an ascending one up.
        if (mark->descending) {
            triangle.moveTo(cx - arrow / 2.0, cy - h / 2);
            triangle.lineTo(cx + arrow / 2.0, cy - h / 2);
            triangle.lineTo(cx, cy + h / 2);
        } else {
            triangle.moveTo(cx - arrow / 2.0, cy + h / 2);
            triangle.lineTo(cx + arrow / 2.0, cy + h / 2);
            triangle.lineTo(cx, cy - h / 2);
        }
        triangle.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(triangle, kNavy);
        if (!number.isEmpty()) {
            painter->setFont(small);
            painter->setPen(kNavy);
            // The number sits 2 pixels right of the arrow, in the same strip, vertically centred.
            painter->drawText(QRectF(left + arrow + 2, rect.top() + 2, numberWidth + 2, strip),
                              Qt::AlignLeft | Qt::AlignVCenter, number);
        }
    }
    painter->setFont(titleFont());
    // The title is laid out below the mark strip, so a mark never covers any part of it.
    opt.rect = rect.adjusted(kTitleMargin, strip, -kTitleMargin, 0);
    opt.text = titleShown(logicalIndex);
    style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);
    // Undoes the font, pen and antialiasing set above, matching the save at the start.
    painter->restore();
}

// --- Grid --------------------------------------------------------------------------------------------------------

TExamineeGrid::TExamineeGrid(QWidget* parent)
    : QTableView(parent)
{
    // The grid is read-only; whole rows are selected, and Ctrl or Shift add more rows for the
    // commands that take several examinees.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows have a fixed height of one text line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    // The current row keeps its highlight when another window has the focus.
    QPalette pal = palette();
    // Copies the active highlight colours into the inactive group.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
}

void TExamineeGrid::setModel(QAbstractItemModel* model)
{
    // The base call creates the selection model, so the connection below must come after it.
    QTableView::setModel(model);
    // Each column starts with a width of its own of 100; the vector is sized to the column count
    // at this moment, and setOwnWidth and the resize handler ignore columns beyond it.
    ownWidths_.assign(static_cast<size_t>(model->columnCount()), 100);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TExamineeGrid::trackSelection);
    // After a reload or re-sort the remembered order may name rows that moved or are gone, so it
    // starts over; best fit is applied again to the new columns.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        selectionOrder_.clear();
        if (bestFit_)
            fitColumns();
    });
    // resizeSection calls made by the fitting code also emit this signal; the fitting_ flag tells
    // those apart from drags by the user.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TExamineeGrid::columnResizedByUser);
}

// Keeps selectionOrder_ as the ID_USER values in the order the user selected them, so commands can
// work on examinees in that order.
void TExamineeGrid::trackSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    const auto& list = examinees(model());
    for (const QItemSelectionRange& range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!selectionModel()->isRowSelected(row, {}) && row < list.rowCount())
                selectionOrder_.removeAll(list.idAt(row));
    // Rows selected at once (a Shift range) join the order from top to bottom.
    std::set<int> rows;
    // The set sorts and merges the rows of all ranges, so a Shift range is appended top to bottom
    // and a row is seen only once.
    for (const QItemSelectionRange& range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    for (int row : rows) {
        if (row >= list.rowCount())
            continue;
        const qint64 id = list.idAt(row);
        // A row already in the order keeps its first place.
        if (!selectionOrder_.contains(id))
            selectionOrder_.append(id);
    }
}

// The selection order when rows are selected, else the current examinee alone, else an empty list.
QList<qint64> TExamineeGrid::selectedIds() const
{
    if (!selectionOrder_.isEmpty())
        return selectionOrder_;
    if (const qint64 id = currentId())
        return {id};
    return {};
}

qint64 TExamineeGrid::currentId() const
{
    const QModelIndex current = currentIndex();
    // 0 stands for no examinee: no current index, or one past the rows after a reload.
    if (!current.isValid() || current.row() >= model()->rowCount())
        return 0;
    return examinees(model()).idAt(current.row());
}

// Selects and scrolls to a row, clamped into range: with 5 rows, 7 becomes 4 and -1 becomes 0; an
// empty list is left alone.
void TExamineeGrid::setCurrentRow(int row)
{
    const int count = model()->rowCount();
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    // The FIO column is used because the ID column is hidden.
    const QModelIndex index = model()->index(row, ExamineeModel::FioColumn);
    // ClearAndSelect drops any earlier multiple selection, so trackSelection sees the old rows
    // deselected and this one selected.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QList<int> TExamineeGrid::visibleColumns() const
{
    QList<int> columns;
    for (int c = 0; c < static_cast<int>(ownWidths_.size()); ++c)
        if (!isColumnHidden(c))
            columns << c;
    return columns;
}

// Records a column's own width and applies it at once, through best fit when that is on.
void TExamineeGrid::setOwnWidth(int column, int width)
{
    if (column < 0 || column >= static_cast<int>(ownWidths_.size()))
        return;
    ownWidths_[static_cast<size_t>(column)] = width;
    fitColumns();
}

void TExamineeGrid::setBestFit(bool on)
{
    bestFit_ = on;
    // With best fit the columns fill the view exactly, so no horizontal scroll bar is shown.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitColumns();
}

// Without best fit each visible column gets its own width; with best fit the view width is shared
// in proportion to those widths.
void TExamineeGrid::fitColumns()
{
    const QList<int> columns = visibleColumns();
    if (columns.isEmpty())
        return;
    // Set while this code resizes sections, so columnResizedByUser ignores those resizes and does
    // not overwrite the own widths.
    fitting_ = true;
    if (!bestFit_) {
        for (int c : columns)
            horizontalHeader()->resizeSection(c, ownWidths_[static_cast<size_t>(c)]);
    } else {
        const int available = viewport()->width();
        double total = 0;
        for (int c : columns)
            total += ownWidths_[static_cast<size_t>(c)];
        int used = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            // With only FIO, AGE, SEX and GROUP visible (188, 88, 46, 161, total 483) and 600
            // pixels: 233, 109, 57, and the last column gets 600 - 399 = 201.
            int width = i + 1 < columns.size()
                            ? static_cast<int>(ownWidths_[static_cast<size_t>(c)] * available / total)
                            : available - used; // the last column takes what rounding left over
            // The minimum can make the columns wider than the view in total when it is very
            // narrow.
            width = std::max(width, kMinColumnWidth);
            horizontalHeader()->resizeSection(c, width);
            used += width;
        }
    }
    fitting_ = false;
}

// Runs on every section resize; only user resizes reach the body, because of the fitting_ check.
void TExamineeGrid::columnResizedByUser(int column, int, int newSize)
{
    if (fitting_ || column < 0 || column >= static_cast<int>(ownWidths_.size()))
        return;
    // Without best fit the dragged width simply becomes the column's own width.
    if (!bestFit_) {
        ownWidths_[static_cast<size_t>(column)] = newSize;
        return;
    }
    // While fitting, the other columns give up or take the difference in proportion to their widths; the new
    // widths become the columns' own widths, so the user's choice lasts when the window is resized.
    const QList<int> columns = visibleColumns();
    const int available = viewport()->width();
    double others = 0;
    for (int c : columns)
        if (c != column)
            others += horizontalHeader()->sectionSize(c);
    // The other columns share what the dragged one leaves, but never less than the minimum each:
    // 600 pixels, a drag to 580 and 3 other columns give max(20, 72) = 72.
    const int rest = std::max(available - newSize, kMinColumnWidth * static_cast<int>(columns.size() - 1));
    fitting_ = true;
    int used = 0;
    // The last visible column other than the dragged one takes the remainder, so rounding leaves
    // no gap.
    int lastOther = -1;
    for (int c : columns)
        if (c != column)
            lastOther = c;
    for (int c : columns) {
        if (c == column)
            continue;
        int width = c == lastOther
                        ? rest - used
                        : static_cast<int>(horizontalHeader()->sectionSize(c) * rest / std::max(others, 1.0));
        width = std::max(width, kMinColumnWidth);
        horizontalHeader()->resizeSection(c, width);
        used += width;
    }
    fitting_ = false;
    // The widths now shown become the columns' own widths, so a later refit on a window resize
    // keeps the user's proportions.
    for (int c : columns)
        ownWidths_[static_cast<size_t>(c)] = horizontalHeader()->sectionSize(c);
}

void TExamineeGrid::resizeEvent(QResizeEvent* event)
{
    // The base class resizes the viewport first, so fitColumns reads the new width.
    QTableView::resizeEvent(event);
    if (bestFit_)
        fitColumns();
}

// --- Main window -------------------------------------------------------------------------------------------------

TDovrel_Form::TDovrel_Form(TDovrel_DataModule& dm, QWidget* parent)
    : QMainWindow(parent)
    , dm_(dm)
{
    setObjectName(QStringLiteral("Dovrel_Form"));
    setWindowIcon(applicationIcon());
    // Actions come first because the menus, tool bar and pop-up menu add them; the grid must exist
    // before createModuleItems gives the module columns their widths, and createModuleItems fills
    // the menus that createMenus makes.
    createActions();
    createMenus();
    createGrid();
    createModuleItems();
    statusBar()->setObjectName(QStringLiteral("Status_Bar"));

    // FormCreate: the column fitting from the setting, the placement from the last run.
    BestFit->setChecked(dm_.BestFit);
    DBGridEh1->setBestFit(dm_.BestFit);
    updateCaption();
    updateEnableStates();
    restorePlacement();

    // On a server, the other workstations' changes arrive as notices on the shell database's connection.
    if (const int socket = dm_.notificationSocket(); socket >= 0) {
        notifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TDovrel_Form::othersChanged);
    }
}

void TDovrel_Form::othersChanged()
{
    // Reloads only when the data module reports changes by others and a database is open, keeping
    // the current examinee, or its row when that examinee is gone.
    const bool read = guarded(this, [&] {
        if (!dm_.takeOthersChanges() || dm_.CurrentDbId == 0)
            return;
        reloadKeeping(DBGridEh1->currentId(), DBGridEh1->currentIndex().row());
        updateEnableStates();
    });
    // A connection lost to the server is reported once here, not on every wake of its socket; the next command
    // reports it again.
    if (!read)
        notifier_->setEnabled(false);
}

TDovrel_Form::~TDovrel_Form() = default;

// The hint serves as both tool tip and status bar text; the shortcut works anywhere in this
// window.
QAction* TDovrel_Form::makeAction(const char* name, const QString& caption, const QString& hint,
                                  const QKeySequence& shortcut, const QIcon& icon)
{
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void TDovrel_Form::createActions()
{
    NewDB = makeAction("NewDB", QStringLiteral("&Создать..."), QStringLiteral("Создать новую базу данных"),
                       QKeySequence(Qt::CTRL | Qt::Key_N),
                       themeIcon(QStringLiteral("document-new"), QStringLiteral("db-new")));
    OpenDB = makeAction("OpenDB", QStringLiteral("&Открыть..."), QStringLiteral("Открыть базу данных"),
                        QKeySequence(Qt::CTRL | Qt::Key_O),
                        themeIcon(QStringLiteral("document-open"), QStringLiteral("db-open")));
    Exit = makeAction("Exit", QStringLiteral("&Выход"), QStringLiteral("Выход"), {},
                      themeIcon(QStringLiteral("application-exit"), QStringLiteral("application-exit")));
    AddTest =
        makeAction("AddTest", QStringLiteral("&Добавить..."), QStringLiteral("Добавить нового тестируемого"),
                   QKeySequence(Qt::Key_Insert), themeIcon(QStringLiteral("contact-new"), QStringLiteral("user-add")));
    EditTest = makeAction("EditTest", QStringLiteral("&Изменить..."),
                          QStringLiteral("Редактировать данные тестируемого"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                          themeIcon(QStringLiteral("document-properties"), QStringLiteral("user-edit")));
    DelTest = makeAction("DelTest", QStringLiteral("&Удалить..."), QStringLiteral("Удалить тестируемого"),
                         QKeySequence(Qt::Key_Delete),
                         themeIcon(QStringLiteral("edit-delete"), QStringLiteral("user-delete")));
    CutTest = makeAction("CutTest", QStringLiteral("&Вырезать"), QStringLiteral("Вырезать"),
                         QKeySequence(Qt::CTRL | Qt::Key_X),
                         themeIcon(QStringLiteral("edit-cut"), QStringLiteral("edit-cut")));
    CopyTest = makeAction("CopyTest", QStringLiteral("&Копировать"), QStringLiteral("Копировать"),
                          QKeySequence(Qt::CTRL | Qt::Key_C),
                          themeIcon(QStringLiteral("edit-copy"), QStringLiteral("edit-copy")));
    PasteTest = makeAction("PasteTest", QStringLiteral("&Вставить"), QStringLiteral("Вставить"),
                           QKeySequence(Qt::CTRL | Qt::Key_V),
                           themeIcon(QStringLiteral("edit-paste"), QStringLiteral("edit-paste")));
    SeekTest = makeAction(
        "SeekTest", QStringLiteral("&Найти..."), QStringLiteral("Найти тестируемого в текущей базе данных"),
        QKeySequence(Qt::CTRL | Qt::Key_F), themeIcon(QStringLiteral("edit-find"), QStringLiteral("edit-find")));
    SearchNext = makeAction("SearchNext", QStringLiteral("Най&ти далее"),
                            QStringLiteral("Продолжить поиск с текущей записи"), QKeySequence(Qt::Key_F3));
    // Groups and Backup have no shortcut or icon; Groups has no hint.
    Group = makeAction("Group", QStringLiteral("&Группы..."), {});
    Backup = makeAction("Backup", QStringLiteral("&Резервная копия..."),
                        QStringLiteral("Записать резервную копию баз данных тестируемых"));
    BestFit =
        makeAction("BestFit", QStringLiteral("Подобрать ширину столбцов"), QStringLiteral("Подобрать ширину столбцов"));
    // Checkable so the menu item shows whether best fit is on; BestFitExecute reads the check
    // state.
    BestFit->setCheckable(true);
    Help = makeAction("Help", QStringLiteral("&Содержание"), QStringLiteral("Помощь по Veltara Shell"),
                      QKeySequence(Qt::Key_F1),
                      themeIcon(QStringLiteral("help-contents"), QStringLiteral("help-contents")));
    InternetHelp = makeAction("InternetHelp", QStringLiteral("\"Veltara\" в &Интернете"),
                              QStringLiteral("\"Veltara\" в Интернете"), {},
                              themeIcon(QStringLiteral("applications-internet"), QStringLiteral("web")));
    About = makeAction("About", QStringLiteral("&О программе..."), QStringLiteral("О программе и ее авторах"), {},
                       themeIcon(QStringLiteral("help-about"), QStringLiteral("help-about")));

    connect(NewDB, &QAction::triggered, this, &TDovrel_Form::NewDBExecute);
    connect(OpenDB, &QAction::triggered, this, &TDovrel_Form::OpenDBExecute);
    connect(Exit, &QAction::triggered, this, &TDovrel_Form::ExitExecute);
    connect(AddTest, &QAction::triggered, this, &TDovrel_Form::AddTestExecute);
    connect(EditTest, &QAction::triggered, this, &TDovrel_Form::EditTestExecute);
    connect(DelTest, &QAction::triggered, this, &TDovrel_Form::DelTestExecute);
    connect(CutTest, &QAction::triggered, this, &TDovrel_Form::CutTestExecute);
    connect(CopyTest, &QAction::triggered, this, &TDovrel_Form::CopyTestExecute);
    connect(PasteTest, &QAction::triggered, this, &TDovrel_Form::PasteTestExecute);
    connect(SeekTest, &QAction::triggered, this, &TDovrel_Form::SeekTestExecute);
    connect(SearchNext, &QAction::triggered, this, &TDovrel_Form::SearchNextExecute);
    connect(Group, &QAction::triggered, this, &TDovrel_Form::GroupExecute);
    connect(Backup, &QAction::triggered, this, &TDovrel_Form::BackupExecute);
    connect(BestFit, &QAction::triggered, this, &TDovrel_Form::BestFitExecute);
    connect(Help, &QAction::triggered, this, &TDovrel_Form::HelpExecute);
    connect(InternetHelp, &QAction::triggered, this, &TDovrel_Form::InternetHelpExecute);
    connect(About, &QAction::triggered, this, &TDovrel_Form::AboutExecute);
}

void TDovrel_Form::createMenus()
{
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("Main_Menu"));

    QMenu* database = bar->addMenu(QStringLiteral("&База данных"));
    database->setObjectName(QStringLiteral("DataBase_Menu"));
    database->addAction(NewDB);
    database->addAction(OpenDB);
    database->addSeparator();
    // Left empty here; createModuleItems adds one entry per module.
    ExportExcel_Menu = database->addMenu(QStringLiteral("&Экспорт в Excel"));
    ExportExcel_Menu->setObjectName(QStringLiteral("ExportExcel_Menu"));
    database->addSeparator();
    database->addAction(Exit);

    QMenu* examinees = bar->addMenu(QStringLiteral("&Тестируемые"));
    examinees->setObjectName(QStringLiteral("Examinees_Menu"));
    examinees->addActions({AddTest, EditTest, DelTest});
    examinees->addSeparator();
    examinees->addActions({CutTest, CopyTest, PasteTest});
    examinees->addSeparator();
    examinees->addActions({SeekTest, SearchNext});

    // Filled by createModuleItems, which also hides it when there are no modules.
    Testing_Menu = bar->addMenu(QStringLiteral("Те&стирование"));
    Testing_Menu->setObjectName(QStringLiteral("Testing_Menu"));

    QMenu* service = bar->addMenu(QStringLiteral("&Сервис"));
    service->setObjectName(QStringLiteral("Service_Menu"));
    service->addAction(Group);
    service->addSeparator();
    service->addAction(Backup);
    service->addSeparator();
    service->addAction(BestFit);

    QMenu* help = bar->addMenu(QStringLiteral("&Помощь"));
    help->setObjectName(QStringLiteral("Help_Menu"));
    help->addActions({Help, InternetHelp, About});

    Tool_Bar = addToolBar(QStringLiteral("Панель инструментов"));
    Tool_Bar->setObjectName(QStringLiteral("Tool_Bar"));
    Tool_Bar->setMovable(false);
    Tool_Bar->setFloatable(false);
    Tool_Bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Tool_Bar->setIconSize(QSize(24, 24));
    // The tool bar has no context menu for hiding it.
    Tool_Bar->setContextMenuPolicy(Qt::PreventContextMenu);
    Tool_Bar->addActions({NewDB, OpenDB});
    Tool_Bar->addSeparator();
    Tool_Bar->addActions({AddTest, EditTest, DelTest});
    Tool_Bar->addSeparator();
    Tool_Bar->addActions({CutTest, CopyTest, PasteTest});
    Tool_Bar->addSeparator();
    Tool_Bar->addAction(SeekTest);

    Grid_PopupMenu = new QMenu(this);
    Grid_PopupMenu->setObjectName(QStringLiteral("Grid_PopupMenu"));
    Grid_PopupMenu->addActions({AddTest, EditTest});
    // The default action is shown as the pop-up menu's main entry; double-click in the grid also
    // leads to editing.
    Grid_PopupMenu->setDefaultAction(EditTest);
    Grid_PopupMenu->addSeparator();
    Grid_PopupMenu->addActions({CutTest, CopyTest, PasteTest});
    Grid_PopupMenu->addSeparator();
    Grid_PopupMenu->addAction(DelTest);
}

void TDovrel_Form::createGrid()
{
    DBGridEh1 = new TExamineeGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    header_ = new TSortHeader(DBGridEh1);
    header_->setObjectName(QStringLiteral("DBGridEh1_Header"));
    // The header is installed before the model is set, so it receives that model together with the
    // grid.
    DBGridEh1->setHorizontalHeader(header_);
    // This model is the one the examinees() cast relies on.
    DBGridEh1->setModel(&dm_.userQuery());
    header_->setSortFields(dm_.SortFields);
    setCentralWidget(DBGridEh1);

    // Own widths are set after setModel, which sizes the vector of own widths; earlier calls would
    // be ignored as out of range.
    DBGridEh1->setColumnHidden(ExamineeModel::IdColumn, true);
    DBGridEh1->setOwnWidth(ExamineeModel::FioColumn, 188);
    DBGridEh1->setOwnWidth(ExamineeModel::AgeColumn, 88);
    DBGridEh1->setOwnWidth(ExamineeModel::SexColumn, 46);
    DBGridEh1->setOwnWidth(ExamineeModel::GroupColumn, 161);

    connect(header_, &TSortHeader::titleClicked, this, &TDovrel_Form::DBGridEh1TitleBtnClick);
    // Double-click edits only while editing is allowed, which is when the list has rows.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && EditTest->isEnabled())
            EditTestExecute();
    });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup position arrives in viewport coordinates, hence the viewport's mapping to global
    // coordinates.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Grid_PopupMenu->popup(DBGridEh1->viewport()->mapToGlobal(at)); });
    // Every reload or re-sort of the list re-evaluates which commands are enabled.
    connect(&dm_.userQuery(), &QAbstractItemModel::modelReset, this, &TDovrel_Form::updateEnableStates);
}

// Adds one testing entry and one export entry per module, each bound to the module's name copied
// into its lambda.
void TDovrel_Form::createModuleItems()
{
    const auto& modules = dm_.modules();
    for (const ModuleInfo& m : modules) {
        auto* test = Testing_Menu->addAction(m.caption);
        test->setObjectName(m.name);
        connect(test, &QAction::triggered, this, [this, name = m.name] { ShowTestSoftware(name); });
        auto* exp = ExportExcel_Menu->addAction(m.caption);
        exp->setObjectName(m.name);
        connect(exp, &QAction::triggered, this, [this, name = m.name] { ExpExcelClick(name); });
    }
    // The data of every test in files for statistics programs, beside the modules' workbooks.
    ResearchExport = new QAction(QStringLiteral("Данные для исследования..."), this);
    ResearchExport->setObjectName(QStringLiteral("ResearchExport"));
    ResearchExport->setToolTip(QStringLiteral("Результаты всех тестов базы в файлах для R, SPSS, jamovi и Python"));
    connect(ResearchExport, &QAction::triggered, this, &TDovrel_Form::ResearchExportClick);
    // The research export joins the export menu only when there is at least one module.
    if (!modules.empty()) {
        ExportExcel_Menu->addSeparator();
        ExportExcel_Menu->addAction(ResearchExport);
    }
    const auto& list = dm_.userQuery();
    for (int c = ExamineeModel::FirstDateColumn; c < list.columnCount(); ++c)
        DBGridEh1->setOwnWidth(c, kModuleColumnWidth);
    // Without modules the testing menu is both disabled and hidden.
    if (modules.empty()) {
        Testing_Menu->menuAction()->setEnabled(false);
        Testing_Menu->menuAction()->setVisible(false);
    }
}

void TDovrel_Form::updateEnableStates()
{
    // Commands on a current examinee need a non-empty list; paste and search-next depend on the
    // data module's clipboard and remembered search instead.
    const bool any = dm_.userQuery().rowCount() > 0;
    for (QAction* a : {EditTest, DelTest, CutTest, CopyTest, SeekTest})
        a->setEnabled(any);
    Testing_Menu->menuAction()->setEnabled(any && !dm_.modules().empty());
    ExportExcel_Menu->menuAction()->setEnabled(any);
    PasteTest->setEnabled(dm_.clipboardFilled());
    SearchNext->setEnabled(dm_.searchRemembered());
}

// The title shows the open database's name when one is open and found by its id.
void TDovrel_Form::updateCaption()
{
    QString caption = QStringLiteral("Veltara Shell");
    if (dm_.CurrentDbId != 0)
        if (const auto db = dm_.database(dm_.CurrentDbId))
            caption += QStringLiteral(" - ") + db->name;
    setWindowTitle(caption);
}

// Reopens the list in the current sort order, refreshes the header marks and puts the cursor on
// the first row.
void TDovrel_Form::showList()
{
    dm_.ReopenUserQuery();
    header_->setSortFields(dm_.SortFields);
    DBGridEh1->setCurrentRow(0);
    updateCaption();
    updateEnableStates();
    DBGridEh1->setFocus();
}

// Reopens the list and returns to examinee id; when id is 0 or no longer listed, to fallbackRow,
// clamped by setCurrentRow: after deleting the examinee at row 3, the one that moved up to row 3
// becomes current, or the last row if 3 is past the end.
void TDovrel_Form::reloadKeeping(qint64 id, int fallbackRow)
{
    dm_.ReopenUserQuery();
    const int row = id ? dm_.userQuery().rowOfId(id) : -1;
    DBGridEh1->setCurrentRow(row >= 0 ? row : fallbackRow);
}

// --- Placement ---------------------------------------------------------------------------------------------------

void TDovrel_Form::savePlacement()
{
    // Only the window geometry is saved, under the Form group.
    QSettings settings = placementSettings();
    settings.beginGroup(QStringLiteral("Form"));
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
}

void TDovrel_Form::restorePlacement()
{
    QSettings settings = placementSettings();
    settings.beginGroup(QStringLiteral("Form"));
    const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
    // restoreGeometry refuses data it cannot read, which then falls through to the first-start
    // placement.
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        return;
    // First start: the design size, centred on the screen.
    resize(kDesignWidth, kDesignHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kDesignWidth / 2, kDesignHeight / 2));
}

void TDovrel_Form::closeEvent(QCloseEvent* event)
{
    // Geometry is saved before the window goes; closed lets its owner react.
    savePlacement();
    event->accept();
    emit closed();
}

// --- Commands ----------------------------------------------------------------------------------------------------

void TDovrel_Form::NewDBExecute()
{
    // Opens the dialog for adding a database in Add mode, then shows the list afresh from its
    // first row.
    guarded(this, [&] {
        ShowAddDBForm(dm_, QStringLiteral("Add"), this);
        showList();
    });
}

void TDovrel_Form::OpenDBExecute()
{
    guarded(this, [&] {
        // Read before the dialog runs, while the list still shows the rows it belongs to.
        const qint64 current = DBGridEh1->currentId();
        {
            // Kept in its own block so the dialog is destroyed before the list is reloaded.
            TDB_Form chooser(dm_, this);
            if (chooser.exec() == TDB_Form::PlaceChanged)
                Dialogs::notice(this, QStringLiteral("Базы данных будут открыты в новом расположении при следующем "
                                                     "запуске программы."));
        }
        reloadKeeping(current);
        updateCaption();
    });
}

void TDovrel_Form::ExitExecute()
{
    close();
}

// mode "Edit" opens the current examinee's data in the form; any other mode opens an empty one; an
// accepted form reloads the list onto the examinee it saved.
void TDovrel_Form::ShowUserForm(const QString& mode)
{
    guarded(this, [&] {
        const bool editing = mode == QLatin1String("Edit");
        const qint64 current = DBGridEh1->currentId();
        if (editing && current == 0)
            return;
        std::optional<Examinee> examinee;
        // Takes the examinee's data from the list as loaded, including decrypted values.
        if (editing)
            examinee = dm_.userQuery().examinee(dm_.userQuery().rowOfId(current));
        TUser_Form form(dm_, mode, examinee, this);
        if (form.exec() == QDialog::Accepted)
            reloadKeeping(form.examineeId());
    });
}

void TDovrel_Form::AddTestExecute()
{
    ShowUserForm(QStringLiteral("Add"));
}

void TDovrel_Form::EditTestExecute()
{
    ShowUserForm(QStringLiteral("Edit"));
}

void TDovrel_Form::DelTestExecute()
{
    guarded(this, [&] {
        // Deletes the examinees selected, in selection order, or the current one alone.
        const QList<qint64> ids = DBGridEh1->selectedIds();
        if (ids.isEmpty())
            return;
        const QString question = DBGridEh1->selectedCount() > 1
                                     ? QStringLiteral("Вы действительно желаете удалить группу тестируемых?")
                                     : QStringLiteral("Вы действительно желаете удалить тестируемого?");
        if (!Dialogs::confirmDeletion(this, question))
            return;
        DBGridEh1->setFocus();
        // The current examinee and row are read before deleting; if the current examinee is
        // deleted, 0 is passed so the list falls back to its old row.
        const qint64 current = DBGridEh1->currentId();
        const int row = DBGridEh1->currentIndex().row();
        dm_.deleteExaminees(ids);
        reloadKeeping(ids.contains(current) ? 0 : current, row);
    });
}

// Copy only fills the data module's clipboard; cut also removes the examinees and reloads the list
// like deletion does.
void TDovrel_Form::copyOrCut(bool cut)
{
    guarded(this, [&] {
        const QList<qint64> ids = DBGridEh1->selectedIds();
        if (ids.isEmpty())
            return;
        if (cut) {
            const qint64 current = DBGridEh1->currentId();
            const int row = DBGridEh1->currentIndex().row();
            dm_.cutExaminees(ids);
            reloadKeeping(ids.contains(current) ? 0 : current, row);
        } else {
            dm_.copyExaminees(ids);
        }
    });
    // Paste follows the clipboard, also when the copy failed on the way.
    PasteTest->setEnabled(dm_.clipboardFilled());
}

void TDovrel_Form::CutTestExecute()
{
    copyOrCut(true);
}

void TDovrel_Form::CopyTestExecute()
{
    copyOrCut(false);
}

void TDovrel_Form::PasteTestExecute()
{
    // Read before pasting, so the list can return to this examinee afterwards.
    const qint64 current = DBGridEh1->currentId();
    guarded(this, [&] { dm_.pasteExaminees(); });
    // The rows pasted before a failure stay; the list shows them either way.
    guarded(this, [&] { reloadKeeping(current); });
}

void TDovrel_Form::SeekTestExecute()
{
    guarded(this, [&] {
        TSource_Form form(dm_, this);
        form.exec();
        // A negative foundRow means the search dialog closed without a match.
        if (form.foundRow() >= 0)
            DBGridEh1->setCurrentRow(form.foundRow());
    });
    // Runs outside guarded, so search-next reflects what the dialog left remembered even after an
    // error.
    SearchNext->setEnabled(dm_.searchRemembered());
}

void TDovrel_Form::SearchNextExecute()
{
    guarded(this, [&] {
        if (!dm_.searchRemembered())
            return;
        // Searches from the current row; a negative result means no further match.
        const int row = dm_.SearchNext(DBGridEh1->currentIndex().row());
        if (row >= 0)
            DBGridEh1->setCurrentRow(row);
        else
            Dialogs::notice(this, QStringLiteral("Тестируемый по заданному критерию не найден!"));
    });
}

void TDovrel_Form::GroupExecute()
{
    guarded(this, [&] {
        TGroup_Form form(dm_, this);
        form.exec();
    });
}

void TDovrel_Form::BackupExecute()
{
    // With a data server configured, backups are made on the server by its administrator, so only
    // that notice is shown; otherwise the backup dialog works on the local data folder.
    if (const auto server = dataServer()) {
        Dialogs::notice(
            this, QStringLiteral("Базы данных тестируемых хранятся на сервере PostgreSQL (%1, база данных "
                                 "%2). Их резервную копию делает администратор сервера командой pg_dump, "
                                 "как описано в руководстве администратора Dovrel.")
                      .arg(server->host.isEmpty() ? QStringLiteral("localhost") : server->host, server->database));
        return;
    }
    guarded(this, [&] {
        TBackup_Form form(dataFolder(), this);
        form.exec();
    });
}

// The setting is kept in the data module, and the grid is refitted at once.
void TDovrel_Form::BestFitExecute()
{
    dm_.BestFit = BestFit->isChecked();
    DBGridEh1->setBestFit(dm_.BestFit);
}

void TDovrel_Form::HelpExecute()
{
    showHelp(this, QStringLiteral("Dovrel.html"), 1);
}

void TDovrel_Form::InternetHelpExecute()
{
    Dialogs::openAddress(this, QUrl(dm_.WebSite));
}

void TDovrel_Form::AboutExecute()
{
    TAbout_Form form(dm_.SupportMail, this);
    form.exec();
}

// Runs a test module for the current examinee; nothing happens without one.
void TDovrel_Form::ShowTestSoftware(const QString& moduleName)
{
    guarded(this, [&] {
        const qint64 id = DBGridEh1->currentId();
        if (id == 0)
            return;
        // The module's window stands alone while it runs; this window comes back where it was, on every path.
        ModuleRunner::Hooks hooks;
        // While the module's window runs this window is hidden; the after hook shows it again and
        // puts it back in its saved place.
        hooks.before = [this] {
            savePlacement();
            hide();
        };
        hooks.after = [this] {
            show();
            restorePlacement();
        };
        // The module has stored its result; while the shell database is locked, its date can be tried again.
        const auto retryStamp = [this] {
            return Dialogs::ask(this,
                                QStringLiteral("Результат теста сохранён, но дату тестирования записать не удалось: "
                                               "база данных занята другой программой.\n\nПовторить попытку?"),
                                QStringLiteral("Запись даты тестирования"));
        };
        switch (dm_.ShowTestSoftware(moduleName, id, hooks, retryStamp)) {
        case TDovrel_DataModule::TestOutcome::ResultStored:
            // A stored result moves the cursor to the first row.
            DBGridEh1->setCurrentRow(0);
            break;
        case TDovrel_DataModule::TestOutcome::DateNotStamped:
            Dialogs::refusal(this, QStringLiteral("Результат теста сохранён, но дата тестирования не записана, и в "
                                                  "списке тестируемый пока выглядит непротестированным. Дата будет "
                                                  "записана при следующем запуске программы."));
            break;
        // Other outcomes are handled or reported elsewhere, or need nothing from this window.
        default:
            break;
        }
    });
}

void TDovrel_Form::ExpExcelClick(const QString& moduleName)
{
    guarded(this, [&] {
        // Only the case where the module has no export function is reported here.
        if (dm_.ExpExcel(moduleName) == ModuleRunner::Outcome::NoFunction)
            Dialogs::box(this, Box{QStringLiteral("Ошибка!"),
                                   QStringLiteral("Функция экспорта в Excel не найдена! Возможно у Вас старая "
                                                  "версия программы."),
                                   BoxIcon::Warning, BoxButtons::Ok, BoxAnswer::Ok});
    });
}

void TDovrel_Form::ResearchExportClick()
{
    // The export dialog receives options kept in this window and a callback that collects the data
    // with progress reporting.
    research::runResearchExport(this, researchOptions_, [this](const research::Progress& progress) {
        return CollectResearchData(dm_, progress);
    });
}

void TDovrel_Form::DBGridEh1TitleBtnClick(int section, bool ctrl)
{
    guarded(this, [&] {
        // fieldOf gives an empty name for a section outside the model, and such a click is
        // ignored.
        const QString field = dm_.userQuery().fieldOf(section);
        if (field.isEmpty())
            return;
        // Ctrl adds to or changes the existing sort; a plain click is handled by
        // sortFieldsAfterTitleClick without it.
        dm_.SortFields = sortFieldsAfterTitleClick(dm_.SortFields, field, ctrl);
        SortField();
    });
}

// Reloads in the new order, updates the header marks and keeps the current examinee, or the first
// row when it is gone.
void TDovrel_Form::SortField()
{
    const qint64 id = DBGridEh1->currentId();
    dm_.ReopenUserQuery();
    header_->setSortFields(dm_.SortFields);
    const int row = id ? dm_.userQuery().rowOfId(id) : -1;
    DBGridEh1->setCurrentRow(std::max(row, 0));
}
