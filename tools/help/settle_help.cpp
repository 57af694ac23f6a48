// Gives a help collection fixed times, so that the same help pages always make
// the same bytes:
//
//   settle_help COLLECTION SECONDS
//
// qhelpgenerator records when it made the collection (CreationTime,
// LastRegisterTime) and when the compressed help file it registered was last
// changed; these become SECONDS since 1970 (UTC). The game opens the collection
// read-only, so these times are never compared with the files.

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <cstdio>

namespace {

bool run(QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool isNumber = false;
    const qint64 seconds = argc == 3 ? QByteArray(argv[2]).toLongLong(&isNumber) : 0;
    if (argc != 3 || !isNumber) {
        std::fprintf(stderr, "usage: %s COLLECTION SECONDS\n", argv[0]);
        return 2;
    }
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);

    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        const bool done =
            db.open() && db.transaction() &&
            run(db, QStringLiteral("UPDATE SettingsTable SET Value = ? WHERE Key = 'CreationTime'"),
                {seconds}) &&
            run(db,
                QStringLiteral("UPDATE SettingsTable SET Value = ? WHERE Key = 'LastRegisterTime'"),
                {time.toString(Qt::ISODateWithMs)}) &&
            run(db, QStringLiteral("UPDATE TimeStampTable SET TimeStamp = ?"),
                {time.toString(Qt::ISODate)}) &&
            db.commit();
        if (!done) {
            std::fprintf(stderr, "%s: cannot settle %s: %s\n", argv[0], argv[1],
                         qPrintable(db.lastError().text()));
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return status;
}
