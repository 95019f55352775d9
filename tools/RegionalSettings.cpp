// Regional settings from the system locale; see RegionalSettings.h.
#include "tools/RegionalSettings.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// A format compiled once into tokens, so that a million dates do not parse it
// a million times.
enum class Tok { Lit, D, DD, M, MM, YY, YYYY, H, HH, N, NN, S, SS, AMPM };
struct Token
{
    Tok kind;
    char ch;
};

std::vector<Token> Compile(const AnsiString& f, bool& twelveHour)
{
    std::vector<Token> out;
    twelveHour = false;
    size_t i = 0;
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < f.size() && (f[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    while (i < f.size()) {
        // Text between double or single quotes stands as it is, without the quotes.
        if (f[i] == '"' || f[i] == '\'') {
            const size_t close = f.find(f[i], i + 1);
            const size_t end = close == AnsiString::npos ? f.size() : close;
            for (size_t k = i + 1; k < end; ++k)
                out.push_back({Tok::Lit, f[k]});
            i = end == f.size() ? end : end + 1;
            continue;
        }
        char c = static_cast<char>(f[i] | 0x20);
        if (f.compare(i, 5, "AM/PM") == 0 || f.compare(i, 5, "am/pm") == 0) {
            out.push_back({Tok::AMPM, 0});
            twelveHour = true;
            i += 5;
            continue;
        }
        size_t n = (c >= 'a' && c <= 'z') ? run(c) : 0;
        switch (n ? c : 0) {
        case 'd':
            out.push_back({n >= 2 ? Tok::DD : Tok::D, 0});
            break;
        case 'm':
            out.push_back({n >= 2 ? Tok::MM : Tok::M, 0});
            break;
        case 'y':
            out.push_back({n >= 3 ? Tok::YYYY : Tok::YY, 0});
            break;
        case 'h':
            out.push_back({n >= 2 ? Tok::HH : Tok::H, 0});
            break;
        case 'n':
            out.push_back({n >= 2 ? Tok::NN : Tok::N, 0});
            break;
        case 's':
            out.push_back({n >= 2 ? Tok::SS : Tok::S, 0});
            break;
        default:
            out.push_back({Tok::Lit, f[i]});
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

void AppendNumber(AnsiString& out, int v, int minDigits)
{
    char buf[16];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    while (n < minDigits)
        buf[n++] = '0';
    if (v < 0)
        out.push_back('-');
    while (n)
        out.push_back(buf[--n]);
}

void Render(AnsiString& out, const std::vector<Token>& toks, bool twelveHour, int y, int mo, int d, int h,
            int mi, int s)
{
    int h12 = h % 12 == 0 ? 12 : h % 12;
    for (const Token& t : toks) {
        switch (t.kind) {
        case Tok::Lit:
            out.push_back(t.ch);
            break;
        case Tok::D:
            AppendNumber(out, d, 1);
            break;
        case Tok::DD:
            AppendNumber(out, d, 2);
            break;
        case Tok::M:
            AppendNumber(out, mo, 1);
            break;
        case Tok::MM:
            AppendNumber(out, mo, 2);
            break;
        case Tok::YY:
            AppendNumber(out, ((y % 100) + 100) % 100, 2);
            break;
        case Tok::YYYY:
            AppendNumber(out, y, 4);
            break;
        case Tok::H:
            AppendNumber(out, twelveHour ? h12 : h, 1);
            break;
        case Tok::HH:
            AppendNumber(out, twelveHour ? h12 : h, 2);
            break;
        case Tok::N:
            AppendNumber(out, mi, 1);
            break;
        case Tok::NN:
            AppendNumber(out, mi, 2);
            break;
        case Tok::S:
            AppendNumber(out, s, 1);
            break;
        case Tok::SS:
            AppendNumber(out, s, 2);
            break;
        case Tok::AMPM:
            out += h < 12 ? "AM" : "PM";
            break;
        }
    }
}

struct Compiled
{
    RegionalSettings settings;
    std::vector<Token> date, time;
    bool dateTwelve = false, timeTwelve = false;

    void Set(const RegionalSettings& s)
    {
        settings = s;
        date = Compile(s.shortDateFormat, dateTwelve);
        time = Compile(s.longTimeFormat, timeTwelve);
    }
};

std::string FirstSet(std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v)
            return v;
    }
    return {};
}

// A Qt date or time pattern taken apart: its fields in the program's tokens,
// its literal text (quoted or not) as text, and the fields the program does
// not show (time zone, milliseconds, day and month names) left out, together
// with the brackets and blanks that only framed them.
class PatternBuilder
{
public:
    void Token(const AnsiString& token)
    {
        m_shape += QChar(char16_t(kTokenBase + m_tokens.size()));
        m_tokens.push_back(token);
    }
    void Literal(const QString& text) { m_shape += text; }

    // The program's format: tokens as they are, every literal run quoted.
    AnsiString Format()
    {
        QString shape = m_shape;
        static const QRegularExpression emptyBrackets(QStringLiteral("[(\\[]\\s*[)\\]]"));
        static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
        shape.replace(emptyBrackets, QString());
        shape.replace(blanks, QStringLiteral(" "));
        shape = shape.trimmed();
        AnsiString format;
        QString literal;
        const auto flush = [&] {
            if (literal.isEmpty())
                return;
            // Between double quotes; a double quote itself between single ones.
            QString run;
            const auto put = [&] {
                if (!run.isEmpty())
                    format += QStringToAnsi(QLatin1Char('"') + run + QLatin1Char('"'));
                run.clear();
            };
            for (const QChar c : literal) {
                if (c == QLatin1Char('"')) {
                    put();
                    format += "'\"'";
                } else {
                    run += c;
                }
            }
            put();
            literal.clear();
        };
        for (const QChar c : shape) {
            const char16_t code = c.unicode();
            if (code >= kTokenBase && code < kTokenBase + m_tokens.size()) {
                flush();
                format += m_tokens[code - kTokenBase];
            } else {
                literal += c;
            }
        }
        flush();
        return format;
    }

private:
    static constexpr char16_t kTokenBase = 0xE000; // private use: never in a pattern's text
    QString m_shape;
    std::vector<AnsiString> m_tokens;
};

// Walks a Qt pattern: `field` is called with each run of one pattern letter
// (and the run's length) and answers how many letters it took; quoted text
// ('' stands for one quote) and other characters are literals.
template <class Field> void WalkQtPattern(const QString& qt, PatternBuilder& out, Field field)
{
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < qt.size() && qt[i + 1] == QLatin1Char('\'')) {
                out.Literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            qsizetype k = i + 1;
            for (; k < qt.size(); ++k) {
                if (qt[k] == QLatin1Char('\'')) {
                    if (k + 1 < qt.size() && qt[k + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        ++k;
                        continue;
                    }
                    break;
                }
                text += qt[k];
            }
            out.Literal(text);
            i = k + 1;
            continue;
        }
        if (!c.isLetter() || c.unicode() >= 0x80) {
            out.Literal(QString(c));
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < qt.size() && qt[i + n] == c)
            ++n;
        i += field(c, n, i);
    }
}

// Qt's date pattern (d, dd, M, MM, yy, yyyy) in the program's tokens, always
// with a four-digit year.
AnsiString FromQtDate(const QString& qt)
{
    PatternBuilder out;
    WalkQtPattern(qt, out, [&](QChar c, qsizetype n, qsizetype) -> qsizetype {
        if (c == 'd' && n <= 2)
            out.Token(AnsiString(size_t(n), 'd'));
        else if (c == 'M' && n <= 2)
            out.Token(AnsiString(size_t(n), 'm'));
        else if (c == 'y')
            out.Token("yyyy");
        // Day and month names, eras and the rest are not part of a short date here.
        return n;
    });
    return out.Format();
}

// Qt's time pattern (h, hh, H, HH, m, mm, s, ss, AP, ap, A, a) in the
// program's tokens; time zones and milliseconds are left out.
AnsiString FromQtTime(const QString& qt)
{
    PatternBuilder out;
    WalkQtPattern(qt, out, [&](QChar c, qsizetype n, qsizetype at) -> qsizetype {
        if (c == 'h' || c == 'H')
            out.Token(AnsiString(size_t(std::min<qsizetype>(n, 2)), 'h'));
        else if (c == 'm')
            out.Token(AnsiString(size_t(std::min<qsizetype>(n, 2)), 'n'));
        else if (c == 's')
            out.Token(AnsiString(size_t(std::min<qsizetype>(n, 2)), 's'));
        else if (c == 'A' || c == 'a') {
            out.Token("AM/PM");
            const bool pair = at + 1 < qt.size() && (qt[at + 1] == 'P' || qt[at + 1] == 'p');
            return pair ? 2 : 1;
        }
        return n;
    });
    return out.Format();
}

// The settings the program has always given these locales, whatever the
// system's locale data says.
std::optional<RegionalSettings> FixedSettings(const std::string& name)
{
    if (name == "fr_FR")
        return RegionalSettings{',', "dd/mm/yyyy", "hh:nn:ss"};
    if (name == "en_US")
        return RegionalSettings{'.', "m/d/yyyy", "h:nn:ss AM/PM"};
    return std::nullopt;
}

bool IsCLocale(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

Compiled& Current()
{
    static Compiled c = [] {
        Compiled k;
        RegionalSettings s;
        RegionalSettings numeric = RegionalSettingsForLocale(FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}));
        RegionalSettings time = RegionalSettingsForLocale(FirstSet({"LC_ALL", "LC_TIME", "LANG"}));
        s.decimalSeparator = numeric.decimalSeparator;
        s.shortDateFormat = time.shortDateFormat;
        s.longTimeFormat = time.longTimeFormat;
        k.Set(s);
        return k;
    }();
    return c;
}

} // namespace

RegionalSettings RegionalSettingsForLocale(const std::string& localeName)
{
    RegionalSettings s;
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (IsCLocale(name))
        return s;
    if (const std::optional<RegionalSettings> fixed = FixedSettings(name))
        return *fixed;
    QLocale locale(QString::fromStdString(name));
    if (locale.language() == QLocale::C)
        return s;
    QString dp = locale.decimalPoint();
    s.decimalSeparator = dp.size() == 1 && dp[0].unicode() < 0x80 ? static_cast<char>(dp[0].unicode()) : '.';
    s.shortDateFormat = FromQtDate(locale.dateFormat(QLocale::ShortFormat));
    s.longTimeFormat = FromQtTime(locale.timeFormat(QLocale::LongFormat));
    return s;
}

const RegionalSettings& Regional()
{
    return Current().settings;
}

void SetRegional(const RegionalSettings& settings)
{
    Current().Set(settings);
}

void AppendShortDate(AnsiString& out, int year, int month, int day)
{
    const Compiled& c = Current();
    Render(out, c.date, c.dateTwelve, year, month, day, 0, 0, 0);
}

void AppendLongTime(AnsiString& out, int hour, int minute, int second)
{
    const Compiled& c = Current();
    Render(out, c.time, c.timeTwelve, 0, 0, 0, hour, minute, second);
}

void AppendDateFormatted(AnsiString& out, const AnsiString& format, int year, int month, int day)
{
    bool twelve = false;
    const std::vector<Token> tokens = Compile(format, twelve);
    Render(out, tokens, twelve, year, month, day, 0, 0, 0);
}

void AppendTimeFormatted(AnsiString& out, const AnsiString& format, int hour, int minute, int second)
{
    bool twelve = false;
    const std::vector<Token> tokens = Compile(format, twelve);
    Render(out, tokens, twelve, 0, 0, 0, hour, minute, second);
}
