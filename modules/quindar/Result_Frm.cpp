/*
 * The results window of one examinee. The constructor builds a tables tab and a graph tab
 * (particulars, three one-row grids and a bar profile of the primary stens with two red reference
 * lines) and the Excel, report and close buttons. fillResults must run before exec: it fills the
 * labels, scores the stored row into scores_, and only on success does showScores fill the grids
 * and the chart and enable the report buttons. report, the Excel export and chartPicture read
 * scores_ and hasScores_, so what they produce matches what the window shows. RunResults joins
 * these steps and skips the window when scoring fails.
 */
#include "Result_Frm.h"

#include "Data_Frm.h"
#include "Excel_Unit.h"
#include "ModuleKit.h"
#include "Report_Unit.h"
#include "Ui_Unit.h"

#include "Dialogs.h"
#include "Errors.h"
#include "Workbook.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace quindar {

namespace {

// A bold navy label that shows one value of the examinee; `parent` owns it and supplies the base
// font.
QLabel* valueLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(dovrel::boldFont(parent->font()));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, dovrel::look::kNavy);
    label->setPalette(p);
    return label;
}

// The grid only shows values: it cannot be edited or selected and takes no focus. Its columns come
// from `captions` through setUpOneRowGrid.
QTableWidget* resultGrid(const QString& name, const QStringList& captions, QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    setUpOneRowGrid(grid, captions);
    return grid;
}

template <std::size_t N>
void fillGrid(QTableWidget* grid, const std::array<int, N>& values)
{
    // Column i of row 0 gets values[i]. Each caller pairs an array with the grid built from the
    // matching captions: raw scores with all captions, stens with the primary ones, second-order
    // stens with SecondCaptions.
    for (std::size_t i = 0; i < N; ++i) {
        auto* item = new QTableWidgetItem(QString::number(values[i]));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFont(dovrel::boldFont(grid->font()));
        grid->setItem(0, static_cast<int>(i), item);
    }
}

QFont axisFont()
{
    // A family name from the library's own read-only data would stay in Qt's font cache after the shell unloads
    // the library: the name is copied to the heap.
    QFont f(QString::fromLatin1("Arial"));
    f.setBold(true);
    return f;
}

} // namespace

TResult_Form::TResult_Form(TQuindar_Data& data)
    : data_(data)
{
    setObjectName(QStringLiteral("Result_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Результаты тестирования"));

    // Tabs sit at the bottom of the window. Both pages are made without a parent, and addTab gives
    // them the tab widget as parent.
    Res_PageControl = new QTabWidget(this);
    Res_PageControl->setObjectName(QStringLiteral("Res_PageControl"));
    Res_PageControl->setTabPosition(QTabWidget::South);
    Table_Tab = new QWidget;
    Table_Tab->setObjectName(QStringLiteral("Table_Tab"));
    Graph_Tab = new QWidget;
    Graph_Tab->setObjectName(QStringLiteral("Graph_Tab"));
    Res_PageControl->addTab(Table_Tab, QStringLiteral("Таблицы"));
    Res_PageControl->addTab(Graph_Tab, QStringLiteral("График"));

    // "Таблицы": the examinee, then the scores.
    // Set explicitly, or the captions would inherit the bold of their group box.
    QFont plain = font();
    plain.setBold(false);
    auto* info = new QGroupBox(QStringLiteral("Информация о тестируемом"), Table_Tab);
    info->setObjectName(QStringLiteral("Info_GroupBox"));
    info->setFont(dovrel::boldFont(plain));
    auto* infoForm = new QFormLayout(info);
    infoForm->setHorizontalSpacing(12);
    Date_Label = valueLabel(QStringLiteral("Date_Label"), info);
    FIO_Label = valueLabel(QStringLiteral("FIO_Label"), info);
    Sex_Label = valueLabel(QStringLiteral("Sex_Label"), info);
    Age_Label = valueLabel(QStringLiteral("Age_Label"), info);
    Group_Label = valueLabel(QStringLiteral("Group_Label"), info);
    // Each caption becomes a plain label beside its bold value label in the form layout.
    const std::pair<const char*, QLabel*> rows[] = {{"Дата тестирования:", Date_Label},
                                                    {"ФИО:", FIO_Label},
                                                    {"Пол:", Sex_Label},
                                                    {"Возраст:", Age_Label},
                                                    {"Группа:", Group_Label}};
    for (const auto& [caption, value] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), info);
        label->setFont(plain);
        infoForm->addRow(label, value);
    }

    auto* scoresBox = new QGroupBox(QStringLiteral("Данные тестирования"), Table_Tab);
    scoresBox->setObjectName(QStringLiteral("Data_GroupBox"));
    auto* scoresLayout = new QVBoxLayout(scoresBox);
    scoresLayout->addWidget(new QLabel(QStringLiteral("Сырые баллы:"), scoresBox));
    Balls_Grid = resultGrid(QStringLiteral("Balls_Grid"), ScaleCaptions(), scoresBox);
    scoresLayout->addWidget(Balls_Grid);
    auto* stenBox = new QGroupBox(QStringLiteral("Стены"), scoresBox);
    stenBox->setObjectName(QStringLiteral("Sten_GroupBox"));
    auto* stenLayout = new QVBoxLayout(stenBox);
    stenLayout->addWidget(new QLabel(QStringLiteral("Первичные факторы:"), stenBox));
    Sten_Grid = resultGrid(QStringLiteral("Sten_Grid"), ScaleCaptions().mid(0, PrimaryCount), stenBox);
    stenLayout->addWidget(Sten_Grid);
    stenLayout->addWidget(new QLabel(QStringLiteral("Вторичные факторы:"), stenBox));
    StenSecond_Grid = resultGrid(QStringLiteral("StenSecond_Grid"), SecondCaptions(), stenBox);
    // Four columns as wide as the primary ones read better than four stretched across the window.
    StenSecond_Grid->setFixedWidth(4 * 38 + 2 * StenSecond_Grid->frameWidth());
    stenLayout->addWidget(StenSecond_Grid, 0, Qt::AlignLeft);
    scoresLayout->addWidget(stenBox);

    auto* tableLayout = new QVBoxLayout(Table_Tab);
    tableLayout->addWidget(info);
    tableLayout->addWidget(scoresBox);
    tableLayout->addStretch();

    // "График": the sten profile with the reference lines at 3.5 and 7.5.
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Series1 holds the bars, and Series2 and Series3 hold the lines at 3.5 and 7.5. All three
    // stay empty until showScores.
    Series1 = new QBarSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    Series2 = new QLineSeries;
    Series2->setObjectName(QStringLiteral("Series2"));
    Series3 = new QLineSeries;
    Series3->setObjectName(QStringLiteral("Series3"));
    for (QLineSeries* line : {Series2, Series3})
        line->setPen(QPen(Qt::red, 2));
    chart->addSeries(Series1);
    chart->addSeries(Series2);
    chart->addSeries(Series3);
    auto* bottom = new QBarCategoryAxis;
    bottom->append(ScaleCaptions().mid(0, PrimaryCount));
    auto* left = new QValueAxis;
    // With the range 0 to 11 and 12 ticks there is one tick per integer, which leaves room above a
    // sten of 10 for its value label.
    left->setRange(0, 11);
    left->setTickCount(12);
    left->setLabelFormat(QStringLiteral("%d"));
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{bottom, left}) {
        axis->setLabelsFont(axisFont());
        axis->setLabelsBrush(dovrel::look::kNavy);
    }
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    // Every series is attached to both axes, so a line point at x = i sits over the bar of
    // category i.
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{Series1, Series2, Series3}) {
        s->attachAxis(bottom);
        s->attachAxis(left);
    }
    Result_Chart = new QChartView(chart, Graph_Tab);
    Result_Chart->setObjectName(QStringLiteral("Result_Chart"));
    Result_Chart->setRenderHint(QPainter::Antialiasing);
    // White all over, on the tab and in the exported picture.
    Result_Chart->setFrameShape(QFrame::NoFrame);
    Result_Chart->setBackgroundBrush(Qt::white);
    auto* graphLayout = new QVBoxLayout(Graph_Tab);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(Result_Chart);

    // The report buttons build their report through this callback when clicked. They stay disabled
    // until fillResults has scored the examinee.
    const auto foot = dovrel::report::makeResultButtons(this, [this] { return report(); });
    Excel_But = foot.excel;
    Report_Buttons = foot.report;
    Close_But = foot.close;
    Excel_But->setFlat(true);
    dovrel::setHint(Excel_But, QStringLiteral("Экспорт результатов в электронную таблицу"));
    Report_Buttons.setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Res_PageControl);
    layout->addLayout(foot.row);
    setFixedSize(664, 557);

    // Closing rejects the dialog; exec's return value is not used by RunResults.
    connect(Close_But, &QPushButton::clicked, this, &QDialog::reject);
    connect(Excel_But, &QPushButton::clicked, this, &TResult_Form::Excel_ButClick);
}

bool TResult_Form::fillResults(QWidget* owner)
{
    FIO_Label->setText(data_.ExamineeFio);
    Group_Label->setText(data_.ExamineeGroup);
    Age_Label->setText(QString::number(data_.ExamineeAge));
    // Any sex other than "М" is shown as female.
    Sex_Label->setText(data_.ExamineeSex == QStringLiteral("М") ? QStringLiteral("Мужской")
                                                                : QStringLiteral("Женский"));
    Date_Label->setText(data_.TestDate);
    // The window always opens on the tables tab; chartPicture takes its size from whichever page
    // is current.
    Res_PageControl->setCurrentWidget(Table_Tab);

    const auto row = data_.findUser(data_.ExamineeId);
    // With no stored row the window still opens, showing only the particulars, with empty grids
    // and chart and the report buttons disabled.
    if (!row)
        return true;
    try {
        ScoreExaminee(data_, *row, data_.ExamineeSex, data_.ExamineeAge, true, scores_);
    } catch (const dovrel::ScoringError& error) {
        showScoringFailure(owner, error.message());
        // Returning false keeps RunResults from opening the window; the message was already shown
        // over `owner`.
        return false;
    }
    hasScores_ = true;
    showScores();
    Report_Buttons.setEnabled(true);
    return true;
}

dovrel::report::Report TResult_Form::report()
{
    const dovrel::report::Examinee examinee{data_.ExamineeFio, data_.ExamineeSex, data_.ExamineeAge,
                                            data_.ExamineeGroup, data_.TestDate};
    return ExamineeReport(examinee, hasScores_ ? std::optional(scores_) : std::nullopt, data_.demonstrationContent());
}

void TResult_Form::showScores()
{
    fillGrid(Balls_Grid, scores_.raw);
    fillGrid(Sten_Grid, scores_.stens);
    fillGrid(StenSecond_Grid, scores_.second);

    // Every call appends a new bar set and new line points, so this runs once per window, from
    // fillResults.
    auto* bars = new QBarSet(QString());
    bars->setColor(QColor(0, 255, 255));
    bars->setPen(QPen(Qt::black, 1));
    bars->setLabelColor(Qt::black);
    bars->setLabelFont(dovrel::boldFont(font()));
    for (int i = 0; i < PrimaryCount; ++i) {
        bars->append(scores_.stens[i]);
        // One point per category index: with 16 primary factors each reference line runs from x =
        // 0 to x = 15, bar centre to bar centre.
        Series3->append(i, 7.5);
        Series2->append(i, 3.5);
    }
    Series1->append(bars);
    // The value marks above the bars; the chart makes them only for bars it already has.
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    Series1->setLabelsVisible(true);
}

QPixmap TResult_Form::chartPicture()
{
    // The chart at the size it has on its tab, also when that tab has not been opened yet (pages that were never
    // shown are not laid out): every page is as large as the one shown.
    const QSize size = Res_PageControl->currentWidget()->size();
    if (Result_Chart->size() != size)
        Result_Chart->resize(size);
    QPixmap picture(size);
    picture.fill(Qt::white);
    // QChartView's own render takes different arguments and hides QWidget::render, so the call
    // names the widget overload to draw the whole view into the pixmap.
    Result_Chart->QWidget::render(&picture);
    return picture;
}

void TResult_Form::Excel_ButClick()
{
    dovrel::guarded(this, [this] {
        ExamineeSheet sheet{data_.ExamineeFio, data_.ExamineeGroup, data_.ExamineeSex,
                            data_.ExamineeAge, data_.TestDate,      std::nullopt};
        // The sheet carries scores only when the window shows them.
        if (hasScores_)
            sheet.scores = scores_;
        ShowWorkbook(QStringLiteral("Quindar.json"), QStringLiteral("Опросник Кеттелла - ") + data_.ExamineeFio,
                     [&](dovrel::ToExcel& excel, dovrel::Worksheet& worksheet) {
                         FillExamineeSheet(worksheet, sheet);
                         // The picture is taken when the export runs, at the size given by
                         // chartPicture.
                         dovrel::addPicture(excel, chartPicture().toImage(), QStringLiteral("TmpCtQuindar.png"));
                     });
    });
}

void RunResults(TQuindar_Data& data, QWidget* owner)
{
    // The window lives on the stack, so it and its chart are freed when RunResults returns.
    TResult_Form window(data);
    if (window.fillResults(owner))
        window.exec();
}

} // namespace quindar
