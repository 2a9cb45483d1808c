/*
 * Shows one examinee's raw and T-scores in two read-only grids on one tab and the T-score profile
 * chart on another, with export, report and close buttons. The constructor fills the raw grid from
 * the stored row and the T grid from ConvertToTScores, keeps the T-scores in tScores_ and builds
 * the chart from them. The report and the Excel export read the raw scores back from the grid
 * text, so they carry what the window shows. When there are no T-scores, the report buttons are
 * disabled and FormShow says so over the window.
 */
#include "Result_Frm.h"

#include "Calc_Unit.h"
#include "Dialogs.h"
#include "Export_Unit.h"
#include "Look_Unit.h"
#include "ModuleKit.h"
#include "Report_Unit.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace sarvik {

namespace {

// Two rows: row 0 holds the scale labels as fixed cells, row 1 the values. There is one 40-pixel
// column per scale, except the third column, which takes the given width.
QTableWidget* scoreGrid(const char* name, int thirdColumnWidth, QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    std::vector<int> widths(ScaleCount, 40);
    widths[2] = thirdColumnWidth;
    setUpGrid(grid, 2, widths, 21, false);
    // The delegate is parented to the grid, so it is deleted with it.
    grid->setItemDelegate(new GridCellDelegate(10, false, false, grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int j = 0; j < ScaleCount; ++j)
        grid->item(0, j)->setText(QLatin1String(ScaleLabels[j]));
    return grid;
}

// Markers and point labels are off, so the series is drawn as a bare line.
QLineSeries* line(const char* name, const QPen& pen)
{
    auto* series = new QLineSeries;
    series->setObjectName(QLatin1String(name));
    series->setPen(pen);
    series->setPointsVisible(false);
    series->setPointLabelsVisible(false);
    return series;
}

} // namespace

TResult_Form::TResult_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Result_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Результаты тестирования"));

    Pages_PageControl = new QTabWidget(this);
    Pages_PageControl->setObjectName(QStringLiteral("Pages_PageControl"));
    Pages_PageControl->setTabPosition(QTabWidget::South);

    auto* tables = new QWidget;
    tables->setObjectName(QStringLiteral("Tables_Page"));
    auto* scores = new QGroupBox(QStringLiteral("Данные тестирования"), tables);
    Scale_Grid = scoreGrid("Scale_Grid", 41, scores);
    TBall_Grid = scoreGrid("TBall_Grid", 40, scores);
    auto* scoresLayout = new QVBoxLayout(scores);
    scoresLayout->addWidget(new QLabel(QStringLiteral("Сырые баллы"), scores));
    scoresLayout->addWidget(Scale_Grid);
    scoresLayout->addSpacing(6);
    scoresLayout->addWidget(new QLabel(QStringLiteral("T-баллы"), scores));
    scoresLayout->addWidget(TBall_Grid);
    auto* tablesLayout = new QVBoxLayout(tables);
    tablesLayout->addWidget(examineeBox(data_, tables));
    tablesLayout->addWidget(scores);
    tablesLayout->addStretch();

    auto* graph = new QWidget;
    graph->setObjectName(QStringLiteral("Graph_Page"));
    Result_Chart = new QChartView(graph);
    Result_Chart->setObjectName(QStringLiteral("Result_Chart"));
    auto* graphLayout = new QVBoxLayout(graph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(Result_Chart);

    Pages_PageControl->addTab(tables, QStringLiteral("Таблицы"));
    Pages_PageControl->addTab(graph, QStringLiteral("График"));

    // The report is built on demand from the window's current state each time a report button asks
    // for it.
    const auto foot = dovrel::report::makeResultButtons(this, [this] { return report(); });
    Excel_But = foot.excel;
    Report_Buttons = foot.report;
    Close_But = foot.close;
    dovrel::setHint(Excel_But, QStringLiteral("Передать результаты в электронную таблицу"));
    connect(Close_But, &QPushButton::clicked, this, &QDialog::reject);
    connect(Excel_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { Excel_ButClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages_PageControl);
    layout->addLayout(foot.row);

    const auto row = data_.findUser(data_.ExamineeId);
    // With no stored row, the raw value cells keep empty text.
    if (row)
        for (int j = 0; j < ScaleCount; ++j)
            Scale_Grid->item(1, j)->setText(QString::number(row->raw[j]));
    tScores_ = ConvertToTScores(data_, data_.ExamineeId, data_.ExamineeSex);
    if (tScores_)
        for (int j = 0; j < ScaleCount; ++j)
            TBall_Grid->item(1, j)->setText(QString::number((*tScores_)[j]));
    // The chart is built even when there are no scores, from a default Scores, so the graph page
    // always has a chart.
    buildChart(tScores_.value_or(Scores{}));
    Report_Buttons.setEnabled(tScores_.has_value());
    Pages_PageControl->setCurrentIndex(0);
    resize(700, 500); // wide enough for every scale label under the profile
}

void TResult_Form::FormShow()
{
    if (!tScores_)
        dovrel::Dialogs::box(this, ScoreMessage(ScoreRefusalText(ScoreRefusal::NoAnswers)));
}

void TResult_Form::buildChart(const Scores& t)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QString());
    // The chart takes the palette's button brush and the plot area has no background of its own,
    // so the chart blends into the window.
    chart->setBackgroundBrush(palette().button());
    chart->setPlotAreaBackgroundVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);

    QPen profilePen(QColor(0, 0, 160), 3);
    // The profile is one line over L, F and K and another over the ten clinical scales: the two are not joined.
    QLineSeries* validity = line("Series1", profilePen);
    validity->setName(QStringLiteral("Graph_TBall"));
    QLineSeries* clinical = line("Series1_Clinical", profilePen);
    QLineSeries* low = line("Series2", QPen(QColor(Qt::red), 1, Qt::DashDotLine));
    QLineSeries* high = line("Series3", QPen(QColor(Qt::red), 1, Qt::DashDotLine));
    high->setName(QStringLiteral("Graph_70"));
    QLineSeries* middle = line("Series4", QPen(dovrel::look::kNavy, 1, Qt::DotLine));
    middle->setName(QStringLiteral("Graph_50"));
    // The x positions run 1 to ScaleCount, so point j sits on the category label of scale j, and
    // each reference line spans every scale.
    for (int j = 1; j <= ScaleCount; ++j) {
        high->append(j, 70);
        low->append(j, 30);
        middle->append(j, 50);
        (j <= 3 ? validity : clinical)->append(j, t[j - 1]);
    }

    auto* left = new QValueAxis;
    left->setObjectName(QStringLiteral("Left_Axis"));
    // Ticks are anchored at 0 with an interval of 10, so the 15 to 125 range shows tick labels 20,
    // 30 and so on up to 120, with a margin of 5 below and above.
    left->setRange(15, 125);
    left->setTickType(QValueAxis::TicksDynamic);
    left->setTickAnchor(0);
    left->setTickInterval(10);
    left->setLabelFormat(QStringLiteral("%d"));
    auto* bottom = new QCategoryAxis;
    bottom->setObjectName(QStringLiteral("Bottom_Axis"));
    bottom->setRange(1, ScaleCount);
    // Each label is placed at its value j + 1, directly under its profile point, rather than
    // centred in a category band.
    bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int j = 0; j < ScaleCount; ++j)
        bottom->append(QLatin1String(ScaleLabels[j]), j + 1);
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{left, bottom}) {
        QFont font = axis->labelsFont();
        font.setBold(true);
        axis->setLabelsFont(font);
    }
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(bottom, Qt::AlignBottom);
    // Reference lines first, the profile over them.
    for (QLineSeries* s : {low, high, middle, validity, clinical}) {
        chart->addSeries(s);
        s->attachAxis(left);
        s->attachAxis(bottom);
    }
    // The view takes ownership of the chart, so the chart is deleted with the view.
    Result_Chart->setChart(chart);
    Result_Chart->setRenderHint(QPainter::Antialiasing);
}

dovrel::report::Report TResult_Form::report()
{
    const dovrel::report::Examinee examinee{data_.ExamineeFio, data_.ExamineeSex, data_.ExamineeAge,
                                            data_.ExamineeGroup, data_.TestDate};
    QStringList raw;
    // The raw scores come from the grid text, so a missing row gives empty texts in the report.
    for (int j = 0; j < ScaleCount; ++j)
        raw << Scale_Grid->item(1, j)->text();
    return ExamineeReport(examinee, raw, tScores_, data_.demonstrationContent());
}

QPixmap TResult_Form::profilePicture()
{
    // The chart as the page "График" shows it, also when that page has never been opened (a page not shown yet
    // has not been given the page area's size).
    const QSize page = Pages_PageControl->currentWidget()->size();
    if (!Result_Chart->isVisible() && Result_Chart->size() != page)
        Result_Chart->resize(page);
    // The widget is rendered into a pixmap at its current size, which the resize above has set to
    // the page area.
    return Result_Chart->grab();
}

void TResult_Form::Excel_ButClick()
{
    ExamineeResults results;
    results.fio = data_.ExamineeFio;
    results.group = data_.ExamineeGroup;
    results.sex = data_.ExamineeSex;
    results.age = data_.ExamineeAge;
    results.testDate = data_.TestDate;
    // Both rows are copied as text, so unscored T cells are exported empty.
    for (int j = 0; j < ScaleCount; ++j) {
        results.rawScores << Scale_Grid->item(1, j)->text();
        results.tScores << TBall_Grid->item(1, j)->text();
    }
    // The exported image is the same profile the graph page shows.
    ExportOneExaminee(results, profilePicture().toImage());
}

} // namespace sarvik
