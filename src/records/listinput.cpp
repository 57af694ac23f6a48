/*
 * Cuts a text into fields and converts them to numbers or truth values. FieldReader keeps only a
 * view and a position, so the bytes it was built on must outlive both it and the fields it
 * returns. Conversion takes two steps: numberLength() checks the spelling, then numberValue()
 * computes the value and relies on that check. numberField() wants the whole field to be a number,
 * while leadingNumber() accepts one followed by other text.
 */
#include "records/listinput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pelgor {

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
    // Digits on either side of the point will do, so "5." and ".5" pass, but a lone sign or point
    // does not.
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        // The exponent counts only if a digit follows it. "12E+" therefore has length 2:
        // leadingNumber() reads 12 from it, while numberField() rejects it because text is left
        // over.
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
        // std::from_chars knows only E as the exponent letter, and it takes no leading plus, which
        // is why the sign is stripped below and put back at the end.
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
    // The same error code covers too large and too small, so the size is worked out from the text:
    // "123E-400" gives 2 - 400 = -398 and becomes 0, "0.001E400" gives -3 + 400 = 397 and is
    // refused.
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
            // The cap keeps a very long exponent from overflowing the integer.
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
        // The point takes up a position itself, so a digit after it needs no further minus 1: in
        // "0.05" the 5 is at position 3, giving 1 - 3 = -2.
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

} // namespace

std::optional<QByteArrayView> FieldReader::next() {
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
    // A separator at the very end starts no further field: "1," gives "1" and then nothing, while
    // "1,,2" has an empty field in the middle.
    if (pos_ >= text_.size())
        return std::nullopt;

    QByteArrayView field;
    if (text_[pos_] == '"') {
        const qsizetype start = pos_ + 1;
        // Without a closing quote the field runs to the end of the text. Blanks inside the quotes
        // are kept, unlike those around an unquoted field.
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
        // CR LF is taken as one separator; otherwise the LF would yield an extra empty field.
        if (separator == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
            ++pos_;
    }
    return field;
}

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
    // The range is checked before the cast, since converting a double beyond the float range is
    // undefined. "1E39" fits a double but fails here.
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
    // A blank field reaches this point and counts as 0, hence false.
    const std::optional<double> value = numberField(field);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

double leadingNumber(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    const qsizetype length = numberLength(text);
    if (length == 0)
        return 0;
    // A number too large for a double gives 0 here, just as a text without a number does.
    return numberValue(text.first(length)).value_or(0);
}

} // namespace pelgor
