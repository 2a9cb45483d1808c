// The largest list an export writes: 10,000 examinees x 21 columns from the 16-factor list template (model row
// B8:V8 filled down), written to disk through the spreadsheet layer, beside libxlsxwriter writing the same cells
// with the same formats directly.
//
// WholeSheetFormat writes the same cells on a template whose one entry formats the whole sheet
// ({"cells":[{"range":"A1:XFD1048576","bold":true}]}): it must cost about what Layer costs, not the range.
//
// Peak memory is the process's, so run one benchmark per process to read it:
//   /usr/bin/time -v build/bench/spreadsheet/spreadsheet_bench --benchmark_filter=Layer
//   /usr/bin/time -v build/bench/spreadsheet/spreadsheet_bench --benchmark_filter=Direct
//   /usr/bin/time -v build/bench/spreadsheet/spreadsheet_bench --benchmark_filter=WholeSheetFormat
// ("Maximum resident set size"; the counter peak_rss_MiB reports the same from getrusage).

#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace dovrel;

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 21;

struct Examinee {
    QString fio, sex, group;
    qint64 age;
    QDate tested;
    int stens[16];
};

const std::vector<Examinee>& examinees()
{
    static const std::vector<Examinee> list = [] {
        std::vector<Examinee> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            Examinee e{QStringLiteral("Тестируемый %1 Иванович").arg(i),
                       i % 2 ? QStringLiteral("М") : QStringLiteral("Ж"),
                       QStringLiteral("Группа %1").arg(i % 40),
                       16 + i % 60,
                       QDate(2003, 3, 5).addDays(i % 700),
                       {}};
            for (int k = 0; k < 16; ++k)
                e.stens[k] = 1 + (i + k) % 10;
            v.push_back(e);
        }
        return v;
    }();
    return list;
}

// The rows of the list as the export hands them to the layer.
CellBlock listBlock()
{
    CellBlock block(kRows, CellRow(kColumns));
    for (int i = 0; i < kRows; ++i) {
        const Examinee& e = examinees()[size_t(i)];
        CellRow& row = block[size_t(i)];
        row[0] = e.fio;
        row[1] = e.age;
        row[2] = e.sex;
        row[3] = e.group;
        row[4] = e.tested;
        for (int k = 0; k < 16; ++k)
            row[size_t(5 + k)] = qint64(e.stens[k]);
    }
    return block;
}

void reportPeak(benchmark::State& state)
{
    state.counters["peak_rss_MiB"] = dovrel::bench::peakMiB();
}

void Layer(benchmark::State& state)
{
    examinees();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const QString templatePath = QStringLiteral(DOVREL_DIST_DIR "/Templates/Quindar_DB.json");
    for (auto _ : state) {
        // As the all-examinees export does it: the block first, then the workbook.
        const CellBlock block = listBlock();
        ToExcel excel;
        excel.connect();
        excel.addWorkbook(templatePath);
        Worksheet& sheet = excel.worksheet();
        Range model = sheet.range(8, 2, 8, 22);
        model.select();
        model.autoFill(sheet.range(8, 2, kRows + 7, 22), xl::FillDefault);
        sheet.range(QStringLiteral("B3"), QStringLiteral("B3")).setValue(QStringLiteral("Основная"));
        sheet.range(QStringLiteral("B4"), QStringLiteral("B4")).setValue(QStringLiteral("5 марта 2003, 14:07 "));
        sheet.range(QStringLiteral("B8"), QStringLiteral("V") + QString::number(kRows + 7)).setValues(block);
        excel.saveAs(path);
        excel.disconnect();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    reportPeak(state);
}

void WholeSheetFormat(benchmark::State& state)
{
    examinees();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const QString templatePath = dir.filePath(QStringLiteral("Whole.json"));
    {
        QFile json(templatePath);
        if (!json.open(QIODevice::WriteOnly) || json.write(R"({"cells":[{"range":"A1:XFD1048576","bold":true}]})") < 0)
            state.SkipWithError("cannot write the template");
    }
    for (auto _ : state) {
        const CellBlock block = listBlock();
        ToExcel excel;
        excel.connect();
        excel.addWorkbook(templatePath);
        excel.worksheet().range(8, 2, kRows + 7, 22).setValues(block); // B8:V(n+7)
        excel.saveAs(path);
        excel.disconnect();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    reportPeak(state);
}

// The same sheet, written cell by cell with libxlsxwriter: the template's labels and formats set up by hand.
void Direct(benchmark::State& state)
{
    examinees();
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("list.xlsx")));
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Список");
        const auto fmt = [&](double size, bool bold, uint8_t align, const char* number, bool grid) {
            lxw_format* f = workbook_add_format(wb);
            format_set_font_size(f, size);
            if (bold)
                format_set_bold(f);
            if (align)
                format_set_align(f, align);
            if (number)
                format_set_num_format(f, number);
            if (grid)
                format_set_border(f, LXW_BORDER_THIN);
            return f;
        };
        lxw_format* title = fmt(14, true, 0, nullptr, false);
        lxw_format* label = fmt(8, false, LXW_ALIGN_CENTER, nullptr, false);
        lxw_format* value = fmt(8, true, LXW_ALIGN_LEFT, nullptr, false);
        lxw_format* head = fmt(8, true, LXW_ALIGN_CENTER, nullptr, true);
        format_set_bg_color(head, 0xC0C0C0);
        lxw_format* text = fmt(9, false, LXW_ALIGN_LEFT, nullptr, true);
        lxw_format* centred = fmt(9, false, LXW_ALIGN_CENTER, nullptr, true);
        lxw_format* date = fmt(9, false, LXW_ALIGN_CENTER, "dd.mm.yyyy", true);
        lxw_format* sten = fmt(9, false, LXW_ALIGN_CENTER, "0", true);
        worksheet_set_column(ws, 1, 1, 32, nullptr);
        worksheet_set_column(ws, 6, 21, 4.6, nullptr);
        worksheet_write_string(ws, 1, 1, "Список тестируемых", title);
        worksheet_write_string(ws, 2, 0, "БД", label);
        worksheet_write_string(ws, 3, 0, "Дата", label);
        worksheet_write_string(ws, 2, 1, "Основная", value);
        worksheet_write_string(ws, 3, 1, "5 марта 2003, 14:07 ", value);
        worksheet_merge_range(ws, 5, 1, 5, 5, "Информация о тестируемом", head);
        worksheet_merge_range(ws, 5, 6, 5, 21, "Стены первичных факторов", head);
        for (int c = 1; c <= 21; ++c)
            worksheet_write_string(ws, 6, lxw_col_t(c), "A", head);
        for (int i = 0; i < kRows; ++i) {
            const Examinee& e = examinees()[size_t(i)];
            const lxw_row_t r = lxw_row_t(7 + i);
            worksheet_write_string(ws, r, 1, e.fio.toUtf8().constData(), text);
            worksheet_write_number(ws, r, 2, double(e.age), centred);
            worksheet_write_string(ws, r, 3, e.sex.toUtf8().constData(), centred);
            worksheet_write_string(ws, r, 4, e.group.toUtf8().constData(), text);
            lxw_datetime d{e.tested.year(), e.tested.month(), e.tested.day(), 0, 0, 0};
            worksheet_write_datetime(ws, r, 5, &d, date);
            for (int k = 0; k < 16; ++k)
                worksheet_write_number(ws, r, lxw_col_t(6 + k), e.stens[k], sten);
        }
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    reportPeak(state);
}

} // namespace

BENCHMARK(Layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Direct)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WholeSheetFormat)->Unit(benchmark::kMillisecond)->Iterations(5);
