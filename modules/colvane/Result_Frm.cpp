/*
 * Shows one examinee's scored colour test in a two-tab dialog. The "Таблицы" tab has an examinee
 * box and two read-only grids over item models: the input table (a title column plus positions
 * 1..8) and the results (parameter, points, level). The "Интерпретация" tab holds a read-only
 * rich-text view. The constructor builds everything, then FormCreate fills it from the examinee's
 * stored row. Any exception from that fill is kept and rethrown by FormShow once the window is
 * visible. Later, report() and Excel_ButClick read back what was filled: the report from result_
 * and interpretation_, and the workbook from the model texts and the rich text's HTML.
 */
#include "Result_Frm.h"

#include "Data_Frm.h"
#include "Dialogs.h"
#include "Excel_Unit.h"
#include "ModuleKit.h"
#include "Report.h"
#include "Report_Unit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <initializer_list>

namespace dovrel::colvane {

namespace {

// These are the widths of the input grid's title column and of each of its eight position columns:
// 166 + 8 × 54 = 598 pixels before the frame.
constexpr int kTitleWidth = 166;
constexpr int kPositionWidth = 54;

// A read-only grid that shows all its rows, sized to their text, without selection or scroll bars.
QTableView* resultGrid(QWidget* parent, const QString& name, QStandardItemModel* model,
                       std::initializer_list<int> widths)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setWordWrap(true);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed width is the sum of the column widths plus both frame edges. With scroll bars off
    // and fixed sections, this makes the columns fill the grid exactly; for example, {297, 152,
    // 146} gives 595 plus twice the frame width.
    int total = 2 * grid->frameWidth();
    int c = 0;
    for (int w : widths) {
        grid->setColumnWidth(c++, w);
        total += w;
    }
    grid->setFixedWidth(total);
    styleHeader(*model);
    return grid;
}

// Fits a grid's height to its rows once they are filled.
void fitRows(QTableView* grid, int rows)
{
    grid->resizeRowsToContents();
    // The height is both frame edges, plus the header, plus each row after it has been resized to
    // its wrapped text. It has to be computed after the models are filled, or only the header
    // would be counted.
    int height = 2 * grid->frameWidth() + grid->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < rows; ++r)
        height += grid->rowHeight(r);
    grid->setFixedHeight(height);
}

QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QLabel* caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TResult_Form::TResult_Form(TColvane_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Result_Form"));

    // Both models start with no rows. FormCreate appends them: four input rows, and two result
    // rows.
    InputData_MemoryData = new QStandardItemModel(0, 9, this);
    InputData_MemoryData->setObjectName(QStringLiteral("InputData_MemoryData"));
    QStringList positions{QStringLiteral(" ")};
    for (int c = 1; c <= 8; ++c)
        positions << QString::number(c);
    InputData_MemoryData->setHorizontalHeaderLabels(positions);
    Result_MemoryData = new QStandardItemModel(0, 3, this);
    Result_MemoryData->setObjectName(QStringLiteral("Result_MemoryData"));
    Result_MemoryData->setHorizontalHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("Значение в баллах"), QStringLiteral("Значение в стенах")});

    Res_PageControl = new QTabWidget(this);
    Res_PageControl->setObjectName(QStringLiteral("Res_PageControl"));
    Res_PageControl->setTabPosition(QTabWidget::South);

    auto* tables = new QWidget;
    tables->setObjectName(QStringLiteral("Table_Tab"));
    Result_DBGrid = resultGrid(tables, QStringLiteral("Result_DBGrid"), InputData_MemoryData,
                               {kTitleWidth, kPositionWidth, kPositionWidth, kPositionWidth, kPositionWidth,
                                kPositionWidth, kPositionWidth, kPositionWidth, kPositionWidth});
    Zakl_DBGrid = resultGrid(tables, QStringLiteral("Zakl_DBGrid"), Result_MemoryData, {297, 152, 146});
    auto* tablesLayout = new QVBoxLayout(tables);
    tablesLayout->addWidget(examineeBox(
        tables, {{QStringLiteral("Date_Label"), QStringLiteral("Дата тестирования:"), data_.TestDate},
                 {QStringLiteral("Fio_Label"), QStringLiteral("ФИО:"), data_.ExamineeFio},
                 {QStringLiteral("Sex_Label"), QStringLiteral("Пол:"), report::sexWord(data_.ExamineeSex)},
                 {QStringLiteral("Age_Label"), QStringLiteral("Возраст:"), QString::number(data_.ExamineeAge)},
                 {QStringLiteral("Group_Label"), QStringLiteral("Группа:"), data_.ExamineeGroup}}));
    tablesLayout->addWidget(caption(tables, QStringLiteral("Данные тестирования")));
    tablesLayout->addWidget(Result_DBGrid);
    tablesLayout->addWidget(caption(tables, QStringLiteral("Результаты тестирования")));
    tablesLayout->addWidget(Zakl_DBGrid);
    tablesLayout->addStretch();

    auto* interpretation = new QWidget;
    interpretation->setObjectName(QStringLiteral("Zakl_Tab"));
    Zakl_RichEdit = new QTextEdit(interpretation);
    Zakl_RichEdit->setObjectName(QStringLiteral("Zakl_RichEdit"));
    Zakl_RichEdit->setReadOnly(true);
    Zakl_RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* interpretationLayout = new QVBoxLayout(interpretation);
    interpretationLayout->addWidget(Zakl_RichEdit);

    Res_PageControl->addTab(tables, QStringLiteral("Таблицы"));
    Res_PageControl->addTab(interpretation, QStringLiteral("Интерпретация"));

    // The report is built only when a report button is used, so it reflects result_ and
    // interpretation_ as they are at that moment.
    const auto foot = dovrel::report::makeResultButtons(this, [this] { return report(); });
    Excel_But = foot.excel;
    Report_Buttons = foot.report;
    Close_But = foot.close;
    Close_But->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The export runs inside guarded, as FormShow's rethrow does, so a failing export is reported
    // over the window instead of leaving the click handler.
    connect(Excel_But, &QPushButton::clicked, this, [this] { guarded(this, [this] { Excel_ButClick(); }); });
    connect(Close_But, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Res_PageControl);
    layout->addLayout(foot.row);
    setUpModuleWindow(*this, QStringLiteral("Результаты тестирования"));

    // A damaged stored row or a failing database is reported once the window is on screen (FormShow); the window
    // opens with what was filled.
    try {
        // FormCreate can throw partway through. Whatever rows it appended before that stay in the
        // grids.
        FormCreate();
    } catch (...) {
        // The exception is kept rather than shown here, because the window is not on screen yet.
        fillError_ = std::current_exception();
    }
    // The heights are fitted after the fill, successful or not, so a grid is sized to whatever
    // rows it actually received.
    fitRows(Result_DBGrid, InputData_MemoryData->rowCount());
    fitRows(Zakl_DBGrid, Result_MemoryData->rowCount());
    // The interpretation tab is made at least as tall as the two grids plus 160, so switching tabs
    // does not shrink the window below the tables.
    Zakl_RichEdit->setMinimumHeight(Result_DBGrid->height() + Zakl_DBGrid->height() + 160);
    Res_PageControl->setCurrentIndex(0);
    // Print and PDF are enabled only when a scoring was stored in result_. That does not happen
    // when there is no stored row, or when reading the rows throws before emplace.
    Report_Buttons.setEnabled(result_.has_value());
}

TResult_Form::~TResult_Form() = default;

// The examinee is rebuilt from data_ on every call. When result_ is empty, ExamineeReport gets
// nullopt together with whatever interpretation_ holds.
dovrel::report::Report TResult_Form::report()
{
    const dovrel::report::Examinee examinee{data_.ExamineeFio, data_.ExamineeSex, data_.ExamineeAge,
                                            data_.ExamineeGroup, data_.TestDate};
    return ExamineeReport(examinee, result_, interpretation_, data_.demonstrationContent());
}

void TResult_Form::FormShow()
{
    guarded(this, [this] {
        // std::exchange clears fillError_ as it is read, so a second FormShow reports nothing
        // again.
        if (const std::exception_ptr error = std::exchange(fillError_, nullptr))
            std::rethrow_exception(error);
    });
}

void TResult_Form::FormCreate()
{
    // The two result rows are appended first, with empty value cells. This means the results grid
    // always has both rows, even with no stored row or a failed fill, and the loop that fills the
    // values later can call item(r, 1) and item(r, 2) without a null.
    for (int r = 0; r < 2; ++r)
        Result_MemoryData->appendRow({new QStandardItem(ResultTitle(r)), centred({}), centred({})});

    const auto stored = data_.findUser(data_.ExamineeId);
    // With no stored row, the input grid keeps only its header and the results keep empty values;
    // result_ stays empty.
    if (!stored)
        return;
    const ColorRow F = ReadColorRow(stored->first);
    const ColorRow S = ReadColorRow(stored->second);
    // emplace returns a reference to the stored value. If ReadColorRow threw just before this,
    // result_ is never set.
    const TestReport& report = result_.emplace(MakeTestReport(F, S));

    const InputTable table = report.inputTable();
    // Each of the four rows gets a grey title cell in column 0, followed by the eight centred
    // cells of that row.
    for (int r = 0; r < 4; ++r) {
        QList<QStandardItem*> row{new QStandardItem(InputTitle(r))};
        row[0]->setBackground(look::kTitleGrey);
        for (int p = 0; p < 8; ++p)
            row << centred(table[r][p]);
        InputData_MemoryData->appendRow(row);
    }

    // The indices are copied into an array so a single loop can fill both rows. Row 0 is SO and
    // row 1 is VK; column 1 gets the formatted value and column 2 the level as an integer.
    const IndexValue indices[2] = {report.so, report.vk};
    for (int r = 0; r < 2; ++r) {
        Result_MemoryData->item(r, 1)->setText(FormatIndexValue(indices[r].value));
        Result_MemoryData->item(r, 2)->setText(QString::number(indices[r].level));
    }
    // Last, since it reads the content database: the tables stand even when that fails.
    interpretation_ = BuildInterpretation(report.so, report.vk, report.signs,
                                          [this](QChar code, int a, int b) { return GetInterpret(data_, code, a, b); });
    WriteInterpretation(*Zakl_RichEdit->document(), interpretation_);
    // WriteInterpretation replaces the document's content. Moving the cursor to the start makes
    // the view open at the title rather than at the end.
    Zakl_RichEdit->moveCursor(QTextCursor::Start);
}

void TResult_Form::Excel_ButClick()
{
    ResultWorkbook book;
    book.fio = data_.ExamineeFio;
    book.group = data_.ExamineeGroup;
    book.sex = data_.ExamineeSex;
    book.age = data_.ExamineeAge;
    book.testDate = data_.TestDate;
    // The loops stop at rowCount, so after a partial fill only the rows that exist are copied and
    // the rest of book.input keeps its defaults. The p + 1 offset skips the title column.
    for (int r = 0; r < InputData_MemoryData->rowCount() && r < 4; ++r)
        for (int p = 0; p < 8; ++p)
            book.input[r][p] = InputData_MemoryData->item(r, p + 1)->text();
    // Unlike the input table, all three result columns are copied, parameter titles included.
    for (int r = 0; r < Result_MemoryData->rowCount() && r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            book.results[r][c] = Result_MemoryData->item(r, c)->text();
    // The workbook gets the HTML of the text as displayed, which keeps the styles
    // WriteInterpretation applied.
    book.interpretationHtml = Zakl_RichEdit->toHtml();
    ExportResult(book);
}

} // namespace dovrel::colvane
