#pragma once
// The examinee list (User_Query) as an item model, and the search over it in its current order.

#include "ShellModules.h"
#include "Sorting.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace dovrel {

class SecureKey;
class Statement;

// One examinee row as the shell reads it.
struct Examinee {
    qint64 id = 0;   // ID_USER
    qint64 dbId = 0; // ID_DBUSER
    QString fio;
    std::optional<int> age;
    QString sex;        // "Ж", "М" or empty
    QString group;      // empty when none
    QList<QDate> dates; // one per module column of the model, invalid when null
};

// The examinees of the open database in the order of SortFields. Read-only; rows are fetched once per reload into
// compact storage (no per-row objects). Columns: ID_USER, FIO, AGE, SEX, GROUP, then one date column per module
// whose field is a column of USER, in module-list order. Display texts: AGE in decimal (empty when null), dates as
// dd.MM.yyyy (empty when null). Header: the Russian titles (ShortCaption for module columns); FieldRole gives the
// column's field name, the thing SortFields and the title clicks speak of. AGE and SEX are centred.
class ExamineeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn = 0, FioColumn, AgeColumn, SexColumn, GroupColumn, FirstDateColumn };
    static constexpr int FieldRole = Qt::UserRole + 1; // header: field name; data: the same for every cell
    static constexpr int IdRole = Qt::UserRole + 2;    // data: the row's ID_USER (qint64)

    explicit ExamineeModel(QObject* parent = nullptr);
    ~ExamineeModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Examinee examinee(int row) const;
    qint64 idAt(int row) const;
    // The row of an ID_USER, -1 when it is not in the list. Constant time.
    int rowOfId(qint64 id) const;
    // The column showing a field (compared without regard to case), -1 when none.
    int columnOfField(const QString& field) const;
    QString fieldOf(int column) const;
    // A module's date for a row (invalid when null or when the module has no column).
    QDate dateAt(int row, const QString& field) const;
    // The value a search compares, before upper-casing: FIO, GROUP as text, AGE in decimal (empty when null).
    QString searchValue(int row, const QString& field) const;

    // Used by the data module: sets the module columns and replaces all rows by the statement's result.
    // The statement yields ID_USER, ID_DBUSER, FIO, AGE, SEX, GROUP, then the date columns in that order.
    // With the key of a protected database it yields each examinee's wrapped data key after the dates, and FIO,
    // AGE, SEX and GROUP are decrypted with that (a damaged value or key throws DamagedValue, no row loaded).
    void setModuleColumns(const std::vector<ModuleInfo>& modules);
    QStringList dateFields() const;
    void load(Statement& statement, const SecureKey* databaseKey = nullptr);
    // Orders the loaded rows as an order clause of those entries would (texts in Russian order without regard to
    // case, through collation keys computed once per distinct text; numbers and dates by value, nulls first, DESC
    // reversed);
    // rows equal in every entry keep their order. For the encrypted values of a protected database, which no
    // statement can order. An entry of a column the model does not hold orders nothing.
    void sortRows(const std::vector<SortEntry>& order);

private:
    struct Row;
    struct Store;
    std::unique_ptr<Store> store_;
};

// The first row at or after `fromRow` whose value of `field` ("FIO", "AGE" or "GROUP") matches `text`: both
// upper-cased by Unicode rules; whole value equal when `wholeWord`, else a non-empty text the value begins with.
// -1 when none (no wrap to the top).
int findExamineeRow(const ExamineeModel& list, const QString& field, const QString& text, bool wholeWord, int fromRow);

} // namespace dovrel
