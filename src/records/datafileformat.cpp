/*
 * Turns the options and high scores into the score file's text and back. Writing puts out a
 * header, then one label and value per line in a fixed order. Reading walks the same order without
 * looking at what the labels say, so a change to the order on one side needs the same change on
 * the other. What was read before a bad value is kept, and applyTo() lays just those parts over
 * existing values.
 */
#include "records/datafileformat.h"

#include "base/numbertext.h"
#include "records/listinput.h"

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
    // For example, the label Audio Switch with the value #TRUE# becomes "Audio Switch",#TRUE# and
    // a CR LF.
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

// A number that equals none of CharacterNumbers gives 0 instead of a failure, so only a missing
// field stops the reading here.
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
    // Set first so that each early return below reports a failure; Complete is set only after the
    // last value.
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
    // The test is on the optional, not on the bool inside it: a stored #FALSE# counts as read, and
    // only a failed conversion ends the reading.
    if (!(field = value()) || !(read.clockwise = booleanField(*field)))
        return read;
    if (!(field = value()) || !(read.msSize = singleField(*field)))
        return read;
    // If the bytes end after the first entry's date, that entry keeps its time and date, its time
    // of day stays empty, and so do all later entries.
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
        // The table counts from 1 and the array from 0, so place 1 comes from entries[0]. Parts
        // are written straight into their place without ranking, and a part that was not read
        // leaves the old one standing.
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

} // namespace pelgor
