#include "db/SchemaCheck.h"

#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

struct TColumnForm {
    std::string sName;
    std::string sType;
    std::string sDefault; // its text, empty when there is none
    int iPrimaryKey = 0;  // the place in the primary key from 1, 0 outside it
    bool bGenerated = false;
    std::string sCollation;
};

struct TTableForm {
    std::string sKind; // "table", "view", "virtual" or "shadow"; empty when there is none of that name
    bool bWithoutRowid = false;
    std::vector<TColumnForm> columns;
    std::vector<TSchema::TIndex> indexes;
};

std::vector<TColumnForm> ReadColumns(sqlite3* db, const std::string& sTable) {
    std::vector<TColumnForm> columns;
    TSqlStatement q(db, "SELECT \"name\", \"type\", \"dflt_value\", \"pk\", \"hidden\" FROM "
                        "pragma_table_xinfo(?1, 'main')");
    q.Bind(1, sTable);
    while (q.Step()) {
        // In an ordinary table a nonzero hidden value marks a generated column.
        TColumnForm column{q.Text(0), q.Text(1), q.Text(2), static_cast<int>(q.Int(3)), q.Int(4) != 0, {}};
        const char* collation = nullptr;
        // The collation is not asked for generated columns; when the lookup fails sCollation stays
        // empty, which IsBuiltInCollation accepts.
        if (!column.bGenerated &&
            sqlite3_table_column_metadata(db, "main", sTable.c_str(), column.sName.c_str(), nullptr,
                                          &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
            collation)
            column.sCollation = collation;
        columns.push_back(std::move(column));
    }
    return columns;
}

TTableForm ReadTable(sqlite3* db, const std::string& sTable) {
    TTableForm form;
    // No row means nothing of that name in main, and the form keeps its empty kind; a WITHOUT
    // ROWID table reports wr nonzero.
    TSqlStatement kind(db, "SELECT \"type\", \"wr\" FROM pragma_table_list(?1) WHERE \"schema\" = 'main'");
    kind.Bind(1, sTable);
    if (!kind.Step())
        return form;
    form.sKind = kind.Text(0);
    form.bWithoutRowid = kind.Int(1) != 0;
    // Only ordinary tables have their columns and indexes read; other kinds are refused by kind
    // alone.
    if (form.sKind != "table")
        return form;
    form.columns = ReadColumns(db, sTable);
    form.indexes = TSchema::IndexesOn(db, sTable);
    return form;
}

// The program's tables by name, at its first and at its current version.
struct TTemplate {
    std::map<std::string, TTableForm> first;
    std::map<std::string, TTableForm> current;
};

std::map<std::string, TTableForm> ReadTables(sqlite3* db) {
    std::map<std::string, TTableForm> tables;
    std::vector<std::string> names;
    {
        // SQLite's own tables, whose names begin with sqlite_, are left out; the escape keeps the
        // underscore from matching any character.
        TSqlStatement q(db,
                        "SELECT \"name\" FROM sqlite_schema WHERE \"type\" = 'table' AND \"name\" NOT LIKE "
                        "'sqlite\\_%' ESCAPE '\\'");
        while (q.Step())
            names.push_back(q.Text(0));
    }
    for (const std::string& name : names)
        tables[name] = ReadTable(db, name);
    return tables;
}

const TTemplate& Template() {
    // A function-local static, so both templates are built on the first call only; if building
    // throws, the next call tries again.
    static const TTemplate form = [] {
        TTemplate t;
        TSchema::WithTemplateDatabase(1, [&](sqlite3* db) { t.first = ReadTables(db); });
        TSchema::WithTemplateDatabase(TSchema::cCurrentVersion,
                                      [&](sqlite3* db) { t.current = ReadTables(db); });
        return t;
    }();
    return form;
}

const TColumnForm* FindColumn(const std::vector<TColumnForm>& columns, const std::string& sName) {
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const TColumnForm& column) { return SameText(column.sName, sName); });
    return it == columns.end() ? nullptr : &*it;
}

// The primary key's columns in their order, lower-cased.
std::vector<std::string> PrimaryKey(const std::vector<TColumnForm>& columns) {
    // Example: a column b at place 2 and a column a at place 1 give a, b.
    std::vector<std::pair<int, std::string>> keyed;
    for (const TColumnForm& column : columns)
        if (column.iPrimaryKey > 0)
            keyed.emplace_back(column.iPrimaryKey, LowerCase(column.sName));
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> names;
    for (auto& [place, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

bool HasIndexOfOrigin(const TTableForm& table, const std::string& sOrigin) {
    return std::any_of(table.indexes.begin(), table.indexes.end(),
                       [&](const TSchema::TIndex& index) { return index.sOrigin == sOrigin; });
}

bool IsBuiltInCollation(const std::string& sName) {
    return sName.empty() || SameText(sName, "BINARY") || SameText(sName, "NOCASE") ||
           SameText(sName, "RTRIM");
}

// The declared type as SQLite compares it: spacing and letter case aside.
std::string TypeWords(const std::string& sType) {
    // Example: '  unsigned   big int ' becomes 'UNSIGNED BIG INT': runs of white space become one
    // space, and leading and trailing ones go.
    std::string words;
    for (const char c : sType) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!words.empty() && words.back() != ' ')
                words += ' ';
        } else {
            words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

bool IsNumber(std::string_view text) {
    // One leading sign is allowed; a hexadecimal literal needs at least one hex digit after 0x.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::all_of(text.begin() + 2, text.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // Example: '1.5e-3' passes, with the exponent's sign stepped over and digits found again after
    // it; '1e' fails because the exponent resets digits; '1e2.5' fails at the point after the
    // exponent.
    bool digits = false, exponent = false, point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (c == '.' && !point && !exponent)
            point = true;
        else if ((c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
            digits = false;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-'))
                ++i;
        } else
            return false;
    }
    return digits;
}

// A quoted text with its quotes doubled inside, as a string or a blob literal holds it.
bool IsQuoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return false;
    // Each quote inside must be followed by a second one, which the loop steps over: 'it''s'
    // passes, 'it's' fails.
    for (size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == '\'' && text[++i] != '\'')
            return false;
    return true;
}

// Whether a default is a plain value, which costs nothing to compute: a number, a string, a blob, NULL,
// TRUE or FALSE, in parentheses or not.
bool IsPlainValue(std::string_view text) {
    text = TrimView(text);
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = TrimView(text.substr(1, text.size() - 2));
    if (SameText(text, "NULL") || SameText(text, "TRUE") || SameText(text, "FALSE") || IsNumber(text) ||
        IsQuoted(text))
        return true;
    // A blob literal is an x or X right before a quoted text.
    return text.size() > 1 && (text.front() == 'x' || text.front() == 'X') && IsQuoted(text.substr(1));
}

// own is the program's column of that name, nullptr when it has none; the first failing check
// gives the reason, or empty text when all pass.
std::string ColumnRefusal(const std::string& sTable, const TColumnForm& column, const TColumnForm* own) {
    const std::string where =
        "the column " + QuotedIdentifier(column.sName) + " of the table " + QuotedIdentifier(sTable);
    if (!own)
        return where + " is none of the program's";
    if (column.bGenerated)
        return where + " is generated";
    if (TypeWords(column.sType) != TypeWords(own->sType))
        return where + " is declared " + QuotedIdentifier(column.sType) + " where the program declares " +
               QuotedIdentifier(own->sType);
    if (!column.sDefault.empty() && !IsPlainValue(column.sDefault))
        return where + " has a default that is not a plain value";
    if (!IsBuiltInCollation(column.sCollation))
        return where + " uses the collation " + QuotedIdentifier(column.sCollation) +
               ", which is not built in";
    return {};
}

std::string IndexRefusal(const std::string& sTable, const TSchema::TIndex& index) {
    const std::string what =
        "the index " + QuotedIdentifier(index.sName) + " on the table " + QuotedIdentifier(sTable);
    // A constraint's index cannot be dropped on its own, which RemoveRowsPastBound needs, so any
    // UNIQUE constraint is refused; the primary key's index is judged by KeyRefusal instead.
    if (index.sOrigin == "u")
        return "the table " + QuotedIdentifier(sTable) + " has a UNIQUE constraint the program does not make";
    if (index.sOrigin == "pk")
        return {}; // compared with the program's primary key
    // What passes is an index that IndexStatement can make again from column names, collations and
    // order: not unique, not partial, with no key on the row identifier or an expression (iColumn
    // below 0).
    if (index.bUnique)
        return what + " is UNIQUE";
    if (index.bPartial)
        return what + " is partial";
    for (const TSchema::TIndexKey& key : index.keys) {
        if (key.iColumn < 0)
            return what + " is on an expression";
        if (!IsBuiltInCollation(key.sCollation))
            return what + " uses the collation " + QuotedIdentifier(key.sCollation) +
                   ", which is not built in";
    }
    return {};
}

std::string KeyRefusal(const std::string& sTable, const TTableForm& table, const TTableForm& own) {
    // Key columns compare by name in key order, letter case aside; a key on other columns, in
    // another order, or missing on either side is refused.
    if (PrimaryKey(table.columns) != PrimaryKey(own.columns))
        return "the primary key of the table " + QuotedIdentifier(sTable) + " is not the program's";
    // A single INTEGER PRIMARY KEY names the row; declared otherwise (DESC, for one) it is an index of its
    // own, and removing a row by it would remove another.
    if (HasIndexOfOrigin(table, "pk") != HasIndexOfOrigin(own, "pk"))
        return "the primary key of the table " + QuotedIdentifier(sTable) +
               " does not name its rows as the program's does";
    return {};
}

std::string TableRefusal(const std::string& sTable, const TTableForm& table, const TTableForm& first,
                         const TTableForm& own) {
    // Checks run in order: kind, rowid, each column, version-1 columns, key, indexes.
    if (table.sKind.empty())
        return "the table " + QuotedIdentifier(sTable) + " is missing";
    if (table.sKind == "view")
        return QuotedIdentifier(sTable) + " is a view, not a table";
    if (table.sKind != "table")
        return QuotedIdentifier(sTable) + " is a " + table.sKind + " table";
    // RemoveRowsPastBound deletes by rowid, which such a table does not have.
    if (table.bWithoutRowid)
        return "the table " + QuotedIdentifier(sTable) + " has no row identifiers (WITHOUT ROWID)";
    for (const TColumnForm& column : table.columns)
        if (std::string refusal = ColumnRefusal(sTable, column, FindColumn(own.columns, column.sName));
            !refusal.empty())
            return refusal;
    // Only version-1 columns are required, so a database not yet upgraded passes; later columns
    // may be missing, though any that are present must match the program's.
    for (const TColumnForm& column : first.columns)
        if (!FindColumn(table.columns, column.sName))
            return "the table " + QuotedIdentifier(sTable) + " has no column " +
                   QuotedIdentifier(column.sName);
    if (std::string refusal = KeyRefusal(sTable, table, own); !refusal.empty())
        return refusal;
    for (const TSchema::TIndex& index : table.indexes)
        if (std::string refusal = IndexRefusal(sTable, index); !refusal.empty())
            return refusal;
    return {};
}

} // namespace

namespace TSchemaCheck {

std::string Refusal(sqlite3* db) {
    {
        TSqlStatement count(db, "SELECT count(*) FROM sqlite_schema");
        // Checked before any table is read, so an oversized schema is refused without reading it.
        if (count.Step() && count.Int(0) > cMaxSchemaObjects)
            return "it holds more than " + std::to_string(cMaxSchemaObjects) +
                   " tables, indexes, views and triggers";
    }
    const TTemplate& own = Template();
    // Tables are visited in name order; tables of the database that the program does not have are
    // never looked at, and a table new since version 1 is checked against its current form in both
    // roles.
    for (const auto& [name, form] : own.current) {
        const auto first = own.first.find(name);
        const std::string refusal =
            TableRefusal(name, ReadTable(db, name), first == own.first.end() ? form : first->second, form);
        if (!refusal.empty())
            return refusal;
    }
    return {};
}

} // namespace TSchemaCheck
