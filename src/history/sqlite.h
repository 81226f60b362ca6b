#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;
class SqliteStatement;

// A thin owner of one SQLite connection and its statements: the C library's
// calls with Qt texts, and every failure as its result code, so that the
// history can tell a busy file from a broken one. Values are always bound,
// never pasted into the SQL text.
class SqliteConnection {
public:
    SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    // Opens path (read-write, created when missing, or read-only); returns
    // the result code.
    int open(const QString &path, bool readOnly = false);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs SQL without parameters (several statements may follow each
    // other); returns the result code.
    int exec(const char *sql);
    // The statement of sql, prepared once for this connection and kept
    // until it closes, ready to be bound and run; reset again when the
    // returned use ends, so that it keeps no lock and no snapshot of the
    // file. sql must be a text that lives as long (a literal): it is the key.
    class Use;
    Use statement(const char *sql);
    // The connection's last error message, for diagnostics.
    QString errorText() const;

private:
    sqlite3 *m_db = nullptr;
    std::unordered_map<const char *, std::unique_ptr<SqliteStatement>> m_statements;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection &connection, const char *sql);
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    // The result code of preparing it; the binds and steps of a statement
    // that did not prepare return it again.
    int prepared() const { return m_prepared; }

    // Parameters are numbered from 1, as in the SQL text (?1, ?2 ...).
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, const QString &text);
    void bind(int index, const std::optional<int> &value);
    // Binds nothing when every bind went through; the first failure is
    // returned by step().
    int step();
    // Makes the statement ready to run again with new values.
    void reset();

    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<int> optionalInteger(int column) const;

private:
    void keep(int result);

    sqlite3_stmt *m_statement = nullptr;
    int m_prepared = 0;
    int m_bindResult = 0;
};

class SqliteConnection::Use {
public:
    explicit Use(SqliteStatement &statement)
        : m_statement(&statement)
    {
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    ~Use();

    SqliteStatement *operator->() const { return m_statement; }
    SqliteStatement &operator*() const { return *m_statement; }

private:
    SqliteStatement *m_statement;
};
