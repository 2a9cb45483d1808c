#include "Samples.h"

#include <cmath>

namespace dovrel::sample {

using namespace report;

namespace {

const QStringList kQuindarScales{"A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"};
const QStringList kSecond{"FE", "FT", "FU", "FS"};
const QStringList kSarvikLabels{"L", "F", "K", "1Hs", "2D", "3Hy", "4Pd", "5Mf", "6Pa", "7Pt", "8Sc", "9Ma", "0Si"};
const QStringList kSarvikIds{"L", "F", "K", "Hs", "D", "Hy", "Pd", "Mf", "Pa", "Pt", "Sc", "Ma", "Si"};

QStringList numbers(const std::vector<int>& values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

const std::vector<int> kQuindarRaw{12, 7, 18, 9, 14, 11, 16, 8, 6, 13, 10, 9, 8, 12, 14, 7, 9, 4};
const std::vector<int> kQuindarStens{7, 6, 8, 4, 6, 5, 7, 4, 3, 6, 6, 4, 5, 7, 8, 3};
const std::vector<int> kQuindarSecond{6, 3, 5, 7};
const std::vector<int> kSarvikRaw{4, 6, 15, 8, 22, 21, 20, 29, 11, 14, 15, 19, 27};
const std::vector<int> kSarvikT{50, 55, 58, 52, 64, 57, 61, 48, 62, 71, 66, 53, 59};

} // namespace

Examinee examinee()
{
    return {QStringLiteral("Иванова Анна Сергеевна"), QStringLiteral("Ж"), 34, QStringLiteral("Отдел кадров"),
            QStringLiteral("5 марта 2025")};
}

Report quindarReport()
{
    Report r;
    r.testName = QStringLiteral("16-факторный личностный опросник, форма A");
    r.examinee = examinee();
    r.demonstrationContent = true;
    r.printDate = QDate(2025, 3, 6);
    QStringList raw = kQuindarScales;
    raw << QStringLiteral("MD") << QStringLiteral("FB");
    r.blocks.push_back(Table{QStringLiteral("Сырые баллы"), raw, {numbers(kQuindarRaw)}, false});
    r.blocks.push_back(
        Table{QStringLiteral("Стены: первичные факторы"), kQuindarScales, {numbers(kQuindarStens)}, false});
    r.blocks.push_back(Table{QStringLiteral("Стены: вторичные факторы"), kSecond, {numbers(kQuindarSecond)}, false});
    ProfileChart chart;
    chart.title = QStringLiteral("Профиль первичных факторов");
    chart.kind = ProfileChart::Kind::Bars;
    chart.labels = kQuindarScales;
    for (int v : kQuindarStens)
        chart.values.push_back(v);
    chart.minimum = 0;
    chart.maximum = 10;
    chart.step = 1;
    chart.axisTitle = QStringLiteral("Стены");
    chart.bands = {{3.5, 7.5, QStringLiteral("средние значения (стены 4–7)")}};
    chart.lines = {{3.5, ChartLine::Style::Dashed, true, {}}, {7.5, ChartLine::Style::Dashed, true, {}}};
    r.blocks.push_back(chart);
    return r;
}

Report colvaneReport()
{
    Report r;
    r.testName = QStringLiteral("Цветовой тест");
    r.examinee = examinee();
    r.demonstrationContent = true;
    r.printDate = QDate(2025, 3, 6);
    r.blocks.push_back(Table{QStringLiteral("Данные тестирования"),
                             {QString(), "1", "2", "3", "4", "5", "6", "7", "8"},
                             {{QStringLiteral("1-ый цветовой ряд"), "3", "4", "2", "1", "5", "6", "0", "7"},
                              {QStringLiteral("2-ой цветовой ряд"), "4", "3", "2", "5", "1", "0", "6", "7"},
                              {QStringLiteral("Группы цветов"), "+4", "+3", "*2", "*5", "=1", "=0", "-6", "-7"},
                              {QStringLiteral("Ряд комп. и тревог"), "", "", "", "", "", "", "", ""}},
                             true});
    r.blocks.push_back(Table{QStringLiteral("Результаты тестирования"),
                             {QStringLiteral("Параметр"), QStringLiteral("Значение в баллах"),
                              QStringLiteral("Значение в стенах")},
                             {{QStringLiteral("Суммарное отклонение от аутогенной нормы (СО)"), formatNumber(6.5, 2),
                               QStringLiteral("2")},
                              {QStringLiteral("Вегетативный коэффициент (ВК)"), formatNumber(1.25, 2),
                               QStringLiteral("5")}},
                             true});
    using S = Paragraph::Style;
    TextSection text;
    text.title = QStringLiteral("Интерпретация");
    text.paragraphs = {
        {S::Subheading, QStringLiteral("СО:")},
        {S::Body, QStringLiteral("Состояние, близкое к оптимальному: самочувствие высокое, серьёзных внутренних "
                                 "проблем и конфликтов нет.")},
        {S::Subheading, QStringLiteral("ВК:")},
        {S::Body, QStringLiteral("Установка на расходование энергии: повышенная мобилизация, активация, "
                                 "возбуждение.")},
        {S::Subheading, QStringLiteral("Желаемые цели или поведение, продиктованное желаемыми целями:")},
        {S::Label, QStringLiteral("+4+3")},
        {S::Body, QStringLiteral("Стремление к новому и к деятельности, которая обещает перемены и успех. Человек "
                                 "ищет возможностей проявить себя, охотно берётся за новые задачи и ждёт от них "
                                 "признания; при неудаче быстро переключается на другие цели.")},
        {S::Subheading, QStringLiteral("Существующее положение вещей или поведение, уместное при существующем "
                                       "положении вещей:")},
        {S::Label, QStringLiteral("*2*5")},
        {S::Body, QStringLiteral("Настойчивость в отстаивании своей позиции сочетается с желанием произвести "
                                 "впечатление. Человек держится уверенно, но нуждается в том, чтобы его усилия "
                                 "замечали и ценили окружающие.")},
        {S::Subheading, QStringLiteral("Сдерживаемые свойства или поведение, неуместное при данном положении "
                                       "вещей:")},
        {S::Label, QStringLiteral("=1=0")},
        {S::Body, QStringLiteral("Потребность в покое и отдыхе сейчас отодвинута: человек не позволяет себе "
                                 "расслабиться и отгородиться от требований, хотя и нуждается в этом.")},
        {S::Subheading, QStringLiteral("Отрицаемые или подавляемые свойства, несущие тревогу:")},
        {S::Label, QStringLiteral("-6-7")},
        {S::Body, QStringLiteral("Отвергается всё, что ограничивает свободу действий; запреты и давление извне "
                                 "вызывают протест и напряжение.")},
        {S::Subheading, QStringLiteral("Актуальная проблема или поведение, вызванное стрессом:")},
        {S::Label, QStringLiteral("+4-6")},
        {S::Body, QStringLiteral("Желание перемен наталкивается на неудовлетворённую потребность в надёжности и "
                                 "физическом благополучии; возможна суетливость и поспешные решения.")},
        {S::Label, QStringLiteral("+4-7")},
        {S::Body, QStringLiteral("Стремление вырваться из ограничений любой ценой; риск необдуманных поступков "
                                 "под давлением обстоятельств.")},
    };
    r.blocks.push_back(text);
    return r;
}

Report sarvikReport()
{
    Report r;
    r.testName = QStringLiteral("Многошкальный личностный опросник");
    r.examinee = examinee();
    r.demonstrationContent = true;
    r.printDate = QDate(2025, 3, 6);
    QStringList columns{QStringLiteral("Шкала")};
    columns << kSarvikLabels;
    QStringList raw{QStringLiteral("Сырые баллы")};
    raw << numbers(kSarvikRaw);
    QStringList t{QStringLiteral("T-баллы")};
    t << numbers(kSarvikT);
    r.blocks.push_back(Table{QStringLiteral("Данные тестирования"), columns, {raw, t}, true});
    ProfileChart chart;
    chart.title = QStringLiteral("Профиль T-баллов");
    chart.kind = ProfileChart::Kind::Profile;
    chart.labels = kSarvikLabels;
    for (int v : kSarvikT)
        chart.values.push_back(v);
    chart.minimum = 20;
    chart.maximum = 120;
    chart.step = 10;
    chart.axisTitle = QStringLiteral("T-баллы");
    chart.bands = {{30, 70, QStringLiteral("T-баллы от 30 до 70")}};
    chart.lines = {{30, ChartLine::Style::Dashed, true, {}},
                   {50, ChartLine::Style::Dotted, false, QStringLiteral("T = 50, среднее")},
                   {70, ChartLine::Style::Dashed, true, QStringLiteral("T = 30 и 70")}};
    chart.breaksBefore = {3};
    r.blocks.push_back(chart);
    return r;
}

research::Test quindarTest()
{
    using research::Scale;
    using research::ScaleKind;
    research::Test t{QStringLiteral("quindar"), QStringLiteral("16-факторный личностный опросник"), {}, true};
    QStringList raw = kQuindarScales;
    raw << QStringLiteral("MD") << QStringLiteral("FB");
    for (const QString& id : raw)
        t.scales.push_back(Scale{id, QStringLiteral("Фактор ") + id, ScaleKind::RawScore, 0, 26, 0, {}});
    for (const QString& id : kQuindarScales)
        t.scales.push_back(Scale{id, QStringLiteral("Фактор ") + id, ScaleKind::Sten, 1, 10, 0, {}});
    for (const QString& id : kSecond)
        t.scales.push_back(
            Scale{id, QStringLiteral("Вторичный фактор ") + id, ScaleKind::SecondOrderSten, 1, 10, 0, {}});
    return t;
}

research::Test colvaneTest()
{
    using research::Scale;
    using research::ScaleKind;
    return {QStringLiteral("colvane"),
            QStringLiteral("Цветовой тест"),
            {Scale{QStringLiteral("SO"), QStringLiteral("Суммарное отклонение от аутогенной нормы"),
                   ScaleKind::ValueWithLevel, 0, 32, 2,
                   {QStringLiteral("оптимальное"), QStringLiteral("близкое к оптимальному"),
                    QStringLiteral("скорее хорошее"), QStringLiteral("удовлетворительное"),
                    QStringLiteral("скорее неблагополучное"), QStringLiteral("неблагополучное"),
                    QStringLiteral("крайне неблагополучное")}},
             Scale{QStringLiteral("VK"), QStringLiteral("Вегетативный коэффициент"), ScaleKind::ValueWithLevel, 0.2,
                   5, 2,
                   {QStringLiteral("истощение"), QStringLiteral("низкая активность"),
                    QStringLiteral("сниженная активность"), QStringLiteral("оптимальная мобилизация"),
                    QStringLiteral("повышенная мобилизация"), QStringLiteral("сильное возбуждение"),
                    QStringLiteral("перевозбуждение")}}},
            true};
}

research::Test sarvikTest()
{
    using research::Scale;
    using research::ScaleKind;
    research::Test t{QStringLiteral("sarvik"), QStringLiteral("Многошкальный личностный опросник"), {}, true};
    for (int i = 0; i < kSarvikIds.size(); ++i)
        t.scales.push_back(
            Scale{kSarvikIds[i], QStringLiteral("Шкала ") + kSarvikLabels[i], ScaleKind::RawScore, 0, 80, 0, {}});
    for (int i = 0; i < kSarvikIds.size(); ++i)
        t.scales.push_back(
            Scale{kSarvikIds[i], QStringLiteral("Шкала ") + kSarvikLabels[i], ScaleKind::TScore, 20, 120, 0, {}});
    return t;
}

research::Dataset dataset(int count)
{
    research::Dataset data;
    data.tests = {{quindarTest(), {}}, {colvaneTest(), {}}, {sarvikTest(), {}}};
    for (auto& t : data.tests)
        t.results.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 id = 1000001 + i;
        data.examinees.push_back({id, QStringLiteral("Тестируемый %1").arg(i + 1), i % 2 ? QStringLiteral("М")
                                                                                           : QStringLiteral("Ж"),
                                  18 + i % 60, QStringLiteral("Группа %1").arg(i / 10 + 1)});
        const QDate date = QDate(2024, 1, 1).addDays(i % 365);
        research::Result q{id, date, {}, {}};
        for (int s = 0; s < 18; ++s)
            q.values.push_back((i + 3 * s) % 27);
        for (int s = 0; s < 20; ++s)
            q.values.push_back(1 + (i + s) % 10);
        data.tests[0].results.push_back(std::move(q));
        if (i % 3 != 2) {
            const double so = (i % 65) / 2.0;
            const double vk = 0.2 + (i % 49) / 10.0;
            data.tests[1].results.push_back({id, date, {so, vk}, {1 + i % 7, 1 + (i / 7) % 7}});
        }
        if (i % 2 == 0) {
            research::Result s{id, date.addDays(1), {}, {}};
            for (int k = 0; k < 13; ++k)
                s.values.push_back((i + 5 * k) % 40);
            for (int k = 0; k < 13; ++k)
                s.values.push_back(30 + (i + 7 * k) % 70);
            data.tests[2].results.push_back(std::move(s));
        }
    }
    return data;
}

} // namespace dovrel::sample
