#include "records/datafile.h"

#include "base/numbertext.h"
#include "base/safefile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {

// ---------------------------------------------------------------------------
// Writing

namespace {

QByteArray quoted(const QString& text) {
    return '"' + text.toLatin1() + '"';
}

QByteArray boolean(bool value) {
    return value ? QByteArrayLiteral("#TRUE#") : QByteArrayLiteral("#FALSE#");
}

QByteArray single(float value) {
    return generalForm(value, SingleDigits).toLatin1();
}

QByteArray line(const QByteArray& label, const QByteArray& value) {
    return '"' + label + "\"," + value + "\r\n";
}

} // namespace

QByteArray writeDataFile(const DataFileValues& values) {
    QByteArray out = quoted(QString(DataFileHeader)) + "\r\n";
    out += line("Clockwise", boolean(values.options.direction == Direction::Clockwise));
    out += line("MSSize", single(values.options.MSSize));
    for (int k = 1; k <= HighScoreTable::Size; ++k) {
        const HighScoreEntry& e = values.table.entry(k);
        out += line("HighScore(" + QByteArray::number(k) + "):", single(e.time));
        out += line("Date", quoted(e.date));
        out += line("Time", quoted(e.timeOfDay));
    }
    out += line("Character Number", QByteArray::number(values.options.CharacterNumber));
    out += line("Audio Switch", boolean(values.options.AudioOn));
    return out;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool endsField(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Splits the file into the fields a list-input statement sees: fields end at a
// comma or a line end (CR LF, CR or LF), spaces around a field do not count, and
// a field in double quotes runs to the closing quote (line ends and commas
// included), anything after the quote up to the separator being dropped. An
// empty line is an empty field.
class FieldReader {
  public:
    explicit FieldReader(const QByteArray& bytes) : text_(bytes) {}

    // The next field, or nothing once the file has ended before it.
    std::optional<QByteArrayView> next() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
        if (pos_ >= text_.size())
            return std::nullopt;

        QByteArrayView field;
        if (text_[pos_] == '"') {
            const qsizetype start = pos_ + 1;
            qsizetype close = text_.indexOf('"', start);
            if (close < 0)
                close = text_.size();
            field = text_.sliced(start, close - start);
            pos_ = std::min(close + 1, text_.size());
            while (pos_ < text_.size() && !endsField(text_[pos_]))
                ++pos_;
        } else {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && !endsField(text_[pos_]))
                ++pos_;
            field = trimmed(text_.sliced(start, pos_ - start));
        }

        if (pos_ < text_.size()) {
            const char separator = text_[pos_++];
            if (separator == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
        }
        return field;
    }

  private:
    QByteArrayView text_;
    qsizetype pos_ = 0;
};

// The length of the longest start of `text` that spells a number:
// [+-] digits [. digits] [E|D [+-] digits], with at least one mantissa digit.
// 0 when there is none.
qsizetype numberLength(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The value of a text that numberLength() accepts in full. Too large a value
// gives nothing; too small a one gives 0.
std::optional<double> numberValue(QByteArrayView text) {
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        if (c == 'D' || c == 'd')
            c = 'E';
        normal += c;
    }
    bool negative = false;
    if (!normal.empty() && (normal.front() == '+' || normal.front() == '-')) {
        negative = normal.front() == '-';
        normal.erase(0, 1);
    }

    double value = 0;
    const char* first = normal.data();
    const char* last = first + normal.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: find the decimal exponent of the leading digit.
        const auto mark = normal.find_first_of("eE");
        const std::string mantissa = normal.substr(0, mark);
        long long exponent = 0;
        if (mark != std::string::npos) {
            size_t i = mark + 1;
            const bool minus = i < normal.size() && normal[i] == '-';
            if (i < normal.size() && (normal[i] == '+' || normal[i] == '-'))
                ++i;
            for (; i < normal.size(); ++i)
                exponent = std::min<long long>(exponent * 10 + (normal[i] - '0'), 1'000'000'000);
            if (minus)
                exponent = -exponent;
        }
        const auto point = mantissa.find('.');
        const long long intDigits =
            static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
        const auto lead = mantissa.find_first_of("123456789");
        if (lead == std::string::npos)
            return negative ? -0.0 : 0.0;
        const long long leadPos = static_cast<long long>(lead);
        const long long leadExponent =
            (lead < static_cast<size_t>(intDigits) ? intDigits - leadPos - 1
                                                   : intDigits - leadPos) +
            exponent;
        if (leadExponent > 0)
            return std::nullopt;
        value = 0;
    } else if (ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// A number field: nothing (or only spaces) counts as 0, anything else must be a
// whole number text.
std::optional<double> numberField(QByteArrayView field) {
    field = trimmed(field);
    if (field.isEmpty())
        return 0.0;
    if (numberLength(field) != field.size())
        return std::nullopt;
    return numberValue(field);
}

std::optional<float> singleField(QByteArrayView field) {
    const std::optional<double> value = numberField(field);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<bool> booleanField(QByteArrayView field) {
    field = trimmed(field);
    if (field.compare(QByteArrayView("#TRUE#"), Qt::CaseInsensitive) == 0)
        return true;
    if (field.compare(QByteArrayView("#FALSE#"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> value = numberField(field);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

// The number the start of a text spells, after any leading blanks; 0 when it
// spells none.
double leadingNumber(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    const qsizetype length = numberLength(text);
    if (length == 0)
        return 0;
    return numberValue(text.first(length)).value_or(0);
}

int characterField(QByteArrayView field) {
    const double value = leadingNumber(field);
    for (int number : CharacterNumbers) {
        if (value == number)
            return number;
    }
    return 0;
}

} // namespace

DataFileRead readDataFile(const QByteArray& bytes) {
    DataFileRead read;
    read.outcome = DataFileRead::Outcome::Failed;
    FieldReader fields(bytes);

    const std::optional<QByteArrayView> header = fields.next();
    if (!header)
        return read;
    if (*header != QByteArrayView(DataFileHeader.data(), DataFileHeader.size()) &&
        *header != QByteArrayView(EarlierDataFileHeader.data(), EarlierDataFileHeader.size())) {
        read.outcome = DataFileRead::Outcome::UnknownHeader;
        return read;
    }

    // Each further line is a label, which is skipped, and a value; reading stops
    // at the first line whose value is missing or does not convert.
    auto value = [&fields]() -> std::optional<QByteArrayView> {
        if (!fields.next())
            return std::nullopt;
        return fields.next();
    };
    // A date or time of day far longer than any the program writes fails.
    auto text = [](QByteArrayView field) -> std::optional<QString> {
        if (field.size() > MaxDateTimeLength)
            return std::nullopt;
        return QString::fromLatin1(field);
    };

    std::optional<QByteArrayView> field;
    if (!(field = value()) || !(read.clockwise = booleanField(*field)))
        return read;
    if (!(field = value()) || !(read.msSize = singleField(*field)))
        return read;
    for (DataFileRead::Entry& entry : read.entries) {
        if (!(field = value()) || !(entry.time = singleField(*field)))
            return read;
        if (!(field = value()) || !(entry.date = text(*field)))
            return read;
        if (!(field = value()) || !(entry.timeOfDay = text(*field)))
            return read;
    }
    if (!(field = value()))
        return read;
    read.characterNumber = characterField(*field);
    if (!(field = value()) || !(read.audioSwitch = booleanField(*field)))
        return read;

    read.outcome = DataFileRead::Outcome::Complete;
    return read;
}

void DataFileRead::applyTo(DataFileValues& values) const {
    if (clockwise)
        values.options.direction = *clockwise ? Direction::Clockwise : Direction::Anticlockwise;
    if (msSize)
        values.options.MSSize = *msSize;
    for (int k = 1; k <= HighScoreTable::Size; ++k) {
        const Entry& from = entries[k - 1];
        HighScoreEntry& to = values.table.entry(k);
        if (from.time)
            to.time = *from.time;
        if (from.date)
            to.date = *from.date;
        if (from.timeOfDay)
            to.timeOfDay = *from.timeOfDay;
    }
    if (characterNumber)
        values.options.CharacterNumber = *characterNumber;
    if (audioSwitch)
        values.options.AudioOn = *audioSwitch;
}

// ---------------------------------------------------------------------------
// Files

QString dataFilePath(const QString& folder) {
    return folder + DataFileName;
}

bool folderTakesNewFiles(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    // Made, then removed again when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Pelgor-XXXXXX")));
    return probe.open();
}

bool isInstalledCopy(const QString& appDir) {
    return QFileInfo(appDir + InstalledMarkName).isFile();
}

QString dataFileFolder(const QString& appDir, const QString& userDataFolder) {
    if (userDataFolder.isEmpty() || !QFileInfo(appDir).isDir())
        return appDir;
    if (!isInstalledCopy(appDir) && folderTakesNewFiles(appDir))
        return appDir;
    QDir().mkpath(userDataFolder);
    return userDataFolder.endsWith(u'/') ? userDataFolder : userDataFolder + u'/';
}

QString dataFileFolder(const QString& appDir) {
    return dataFileFolder(appDir, userDataLocation());
}

QString userDataLocation() {
    // The XDG base directory rules make a relative XDG_DATA_HOME invalid, to be
    // ignored; the toolkit would take it against the current folder.
    const QByteArray xdgDataHome = qgetenv("XDG_DATA_HOME");
    if (xdgDataHome.isEmpty() || xdgDataHome.startsWith('/'))
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qunsetenv("XDG_DATA_HOME");
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("XDG_DATA_HOME", xdgDataHome);
    return location;
}

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The name of a save in progress: the data file's name and six more characters.
const QRegularExpression& saveCopyName() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(DataFileName) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    return pattern;
}

void removeStaleSaveCopiesLocked(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!saveCopyName().match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

// Ranks the entries that `other` holds and `table` does not into `table`.
void mergeEntries(HighScoreTable& table, const DataFileRead& other) {
    for (const DataFileRead::Entry& read : other.entries) {
        if (!read.time || !read.date || !read.timeOfDay)
            break;
        const HighScoreEntry entry{*read.time, *read.date, *read.timeOfDay};
        if (entry.isEmpty())
            continue;
        bool known = false;
        for (int k = 1; k <= HighScoreTable::Size; ++k)
            known = known || table.entry(k) == entry;
        if (!known)
            table.enter(entry);
    }
}

} // namespace

bool saveDataFile(const QString& path, const DataFileValues& values, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);

    // What is there now: nothing, a regular file or a link to be replaced.
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(systemError(errno));
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return fail(QStringLiteral("It is not a regular file."));

    // The new file is written beside the old one, then renamed over it: the old
    // file (or link) goes only once the new one is complete.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    const int fd = file.handle();
    // The old file's permissions, but always readable and writable by its owner.
    const mode_t mode = exists && S_ISREG(old.st_mode) ? ((old.st_mode & 07777) | S_IRUSR | S_IWUSR)
                                                       : (0666 & ~currentUmask());
    ::fchmod(fd, mode);

    // Written directly, so that a short write (disk full, file size limit) is seen.
    const QByteArray bytes = writeDataFile(values);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(systemError(written < 0 ? errno : ENOSPC));
        done += written;
    }
    if (::fsync(fd) != 0)
        return fail(systemError(errno));
    if (::rename(QFile::encodeName(file.fileName()).constData(), target.constData()) != 0)
        return fail(systemError(errno));
    file.setAutoRemove(false);
    return true;
}

bool saveDataFileMerging(const QString& path, DataFileValues values, QString* error) {
    const QString folder = QFileInfo(path).path();
    // Another copy saving at this very moment is done within a few milliseconds;
    // without the lock (a folder that cannot be locked) the save goes ahead.
    const FolderLock lock(folder, 2000);
    if (lock.isLocked())
        removeStaleSaveCopiesLocked(folder);
    if (const std::optional<DataFileRead> onDisk = loadDataFile(path))
        mergeEntries(values.table, *onDisk);
    return saveDataFile(path, values, error);
}

void removeStaleSaveCopies(const QString& folder) {
    const FolderLock lock(folder, 0);
    if (lock.isLocked())
        removeStaleSaveCopiesLocked(folder);
}

std::optional<DataFileRead> loadDataFile(const QString& path) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxDataFileBytes);
    if (!bytes)
        return std::nullopt;
    return readDataFile(*bytes);
}

} // namespace pelgor
