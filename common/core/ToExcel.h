#pragma once
// The spreadsheet layer: the operations the module exports use to fill a workbook, named after the steps of each
// export. The workbook is built in memory and written as a real .xlsx file (libxlsxwriter) when it is made visible.
//
// Typical use:
//   ToExcel excel;
//   excel.connect();
//   excel.addWorkbook(programPath("Templates/Quindar.json"));
//   Worksheet& sheet = excel.worksheet();          // worksheet 1 of workbook 1
//   sheet.range("B5", "B5").setValue(fio);
//   sheet.range(13, 2, 13, 19).setValues({row});   // B13:S13
//   excel.run("AddPict1", picturePath);
//   excel.visible("Quindar - " + fio);
//   excel.disconnect();
// Every failure (missing template or macro, unreadable picture, failed write) throws SpreadsheetError.

#include "Errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace dovrel {

// One cell's value: empty, text, whole number, real number, date or date and time. Numbers and dates stay typed.
using CellValue = std::variant<std::monostate, QString, qint64, double, QDate, QDateTime>;
using CellRow = std::vector<CellValue>;
using CellBlock = std::vector<CellRow>; // rows x columns

// Constants of the operations, with the values the exports have always used.
namespace xl {
constexpr int Center = -4108; // horizontal alignment: centre
constexpr int Left = -4131;
constexpr int Right = -4152;
constexpr int General = 1;           // horizontal alignment by the kind of value
constexpr int BlankWorkbook = -4167; // a workbook with one empty sheet
constexpr int ColorIndexGrey = 15;   // interior colour index: grey
constexpr int ColorIndexAutomatic = -4105;
constexpr int ColorIndexNone = -4142; // interior: no fill
constexpr int LineContinuous = 1;
constexpr int WeightMedium = -4138;
constexpr int WeightThin = 2;
constexpr int LineNone = -4142;
constexpr int InsideVertical = 11;
constexpr int InsideHorizontal = 12;
constexpr int Navy = 8388608;  // font colour as 0xBBGGRR: navy
constexpr int FillDefault = 0; // auto-fill type: copy formats and formulas
} // namespace xl

class SheetModel;

// A rectangle of cells of worksheet 1, given by two corners in either order. Every operation applies to the
// whole rectangle.
class Range {
public:
    Range(SheetModel& sheet, int row1, int col1, int row2, int col2); // 1-based rows and columns

    int top() const { return top_; }
    int left() const { return left_; }
    int bottom() const { return bottom_; }
    int right() const { return right_; }

    void setValue(const CellValue& value);  // the same value into every cell
    void setValues(const CellBlock& block); // a block placed from the top left corner; must fit the range
    void setFontSize(double points);
    void setBold(bool bold);
    void setFontColor(int bgr);                 // e.g. xl::Navy
    void setHorizontalAlignment(int alignment); // xl::Center
    void setNumberFormat(const QString& format);
    void setColumnWidth(double characters); // width of each of the range's columns
    void merge();                           // one merged cell (not across)
    void setInteriorColorIndex(int index);  // xl::ColorIndexGrey
    void borderAround(int lineStyle = xl::LineContinuous, int weight = xl::WeightMedium,
                      int colorIndex = xl::ColorIndexAutomatic);
    void setInnerBorder(int which, int lineStyle = xl::LineContinuous, int weight = xl::WeightMedium,
                        int colorIndex = xl::ColorIndexAutomatic); // which: xl::InsideVertical / InsideHorizontal
    void select();
    // Fills this range (a model row of the template at its top) downwards onto the taller destination:
    // each row below receives the model row's formats and formulas.
    void autoFill(const Range& destination, int type = xl::FillDefault);

private:
    SheetModel* sheet_;
    int top_, left_, bottom_, right_;
};

class Worksheet {
public:
    explicit Worksheet(SheetModel& sheet);
    Range range(const QString& fromA1, const QString& toA1);
    Range range(int row1, int col1, int row2, int col2);
    Range cell(int row, int col) { return range(row, col, row, col); }
    SheetModel& model() { return *sheet_; }

private:
    SheetModel* sheet_;
};

class ToExcel {
public:
    ToExcel();
    ~ToExcel();
    ToExcel(const ToExcel&) = delete;
    ToExcel& operator=(const ToExcel&) = delete;

    void connect();                                // a new, private set of workbooks (drops any earlier one)
    void addWorkbook(const QString& templatePath); // from a template (Templates/*.json); one per connection
    void addBlankWorkbook();                       // xl::BlankWorkbook: one empty sheet
    Worksheet& worksheet();                        // worksheet 1 of workbook 1; valid until disconnect
    // Runs a macro the template offers (templates/README.md): "AddPict1" with a picture file, "AddText" with a
    // rich text file (QTextEdit::toHtml) or plain text. The file is read at once and may be deleted afterwards.
    void run(const QString& macro, const QString& argument);
    // Writes the workbook to a uniquely named, read-only file in a private temporary folder (title, date and time
    // in its name) and opens it with the desktop's spreadsheet program, or with the command of Dovrel.ini
    // "General"/"SpreadsheetViewer" (the file is its last argument). Returns the file's path. Without a connection
    // or a workbook (an export's clean-up after a failed start) it does nothing and returns an empty text.
    // When the file cannot be opened, the SpreadsheetError's message gives its path.
    QString visible(const QString& title);
    void disconnect();

    // Writes the workbook to a given file without showing it (tests, benchmarks).
    void saveAs(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The private folders in which visible() leaves workbooks for the spreadsheet program, which reads them at a
// moment nobody is told of, are removed once they are older than a day: by the shell at its start and by the layer
// before each new workbook. Only the user's own folders named as the layer names them (Dovrel-XXXXXX), holding
// files only, are touched; links are never followed. `tempFolder` empty: the system's temporary folder. Returns
// how many folders were removed.
int removeOldExportFolders(const QString& tempFolder = {});

// "A1" -> (row 1, column 1); throws SpreadsheetError on a malformed address.
std::pair<int, int> parseA1(const QString& address);
// Column number -> letters: 1 -> "A", 27 -> "AA".
QString columnLetters(int column);

} // namespace dovrel
