/*
 * Wraps the SQLite C API. SqliteConnection owns the database handle and keeps each prepared
 * statement by its SQL text. statement() hands out a Use, which resets that statement when it goes
 * away, so every use starts without bindings. SqliteStatement keeps the first failing result of
 * preparing or binding, and step then returns that result instead of running.
 */
#include "history/sqlite.h"

#include <QFile>
#include <sqlite3.h>

SqliteConnection::SqliteConnection() = default;

SqliteConnection::~SqliteConnection()
{
    close();
}

int SqliteConnection::open(const QString &path, bool readOnly)
{
    // Opening again first closes the previous connection and its statements.
    close();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // The connection is used by one thread only; no URI tricks in file names.
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite may hand out a handle even when opening fails; close frees it and sets m_db back to
    // null.
    if (result != SQLITE_OK)
        close();
    return result;
}

void SqliteConnection::close()
{
    // The statements are finalised before the handle they belong to is closed.
    m_statements.clear();
    // sqlite3_close_v2 also frees a connection that failed to open.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int SqliteConnection::exec(const char *sql)
{
    if (!m_db)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

SqliteConnection::Use SqliteConnection::statement(const char *sql)
{
    // A statement is prepared on its first request and kept for later requests with the same SQL,
    // even when preparing failed; later uses then get that error from step.
    std::unique_ptr<SqliteStatement> &kept = m_statements[sql];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(*this, sql);
    return Use(*kept);
}

SqliteConnection::Use::~Use()
{
    // Clears the bindings and the kept error for the statement's next use.
    m_statement->reset();
}

QString SqliteConnection::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

SqliteStatement::SqliteStatement(SqliteConnection &connection, const char *sql)
{
    // On a closed connection nothing is prepared and the result is SQLITE_MISUSE.
    m_prepared = connection.isOpen()
        ? sqlite3_prepare_v2(connection.handle(), sql, -1, &m_statement, nullptr)
        : SQLITE_MISUSE;
    m_bindResult = m_prepared;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::keep(int result)
{
    // Only the first failure is kept; later results cannot overwrite it.
    if (m_bindResult == SQLITE_OK)
        m_bindResult = result;
}

void SqliteStatement::bind(int index, qint64 value)
{
    keep(m_statement ? sqlite3_bind_int64(m_statement, index, value) : m_prepared);
}

void SqliteStatement::bind(int index, double value)
{
    keep(m_statement ? sqlite3_bind_double(m_statement, index, value) : m_prepared);
}

void SqliteStatement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 goes away when
    // this method returns.
    keep(m_statement ? sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()),
                                         SQLITE_TRANSIENT)
                     : m_prepared);
}

void SqliteStatement::bind(int index, const std::optional<int> &value)
{
    // An empty optional is bound as NULL.
    if (value)
        bind(index, qint64(*value));
    else
        keep(m_statement ? sqlite3_bind_null(m_statement, index) : m_prepared);
}

int SqliteStatement::step()
{
    // A failed prepare or bind makes step return that code without running the statement.
    if (m_bindResult != SQLITE_OK)
        return m_bindResult;
    return sqlite3_step(m_statement);
}

void SqliteStatement::reset()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_bindResult = SQLITE_OK;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // Taking the text first and then its byte count is the order SQLite asks for; a NULL column
    // gives a null pointer and 0 bytes, which makes an empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

std::optional<int> SqliteStatement::optionalInteger(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return int(sqlite3_column_int64(m_statement, column));
}
