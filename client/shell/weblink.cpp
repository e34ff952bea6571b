#include "client/shell/weblink.h"

#include "client/shell/hexdigit.h"
#include "client/shell/pentagon.h"

#include <QDesktopServices>

#include <algorithm>
#include <cstring>

WebLink::Verdict WebLink::Check(const QUrl& url, bool allowFtp)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                     || (allowFtp && scheme == QLatin1String("ftp"));
    if (!url.isValid() || url.host().isEmpty() || !web)
        return Verdict::NotWeb;
    if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return Verdict::UserInfo;
    if (url.toEncoded().size() > kMaxLength)
        return Verdict::TooLong;
    return Verdict::Web;
}

bool WebLink::IsWebAddress(const QUrl& url)
{
    return Check(url) == Verdict::Web;
}

namespace {

const QByteArray kMask = QByteArrayLiteral("********");

// A stretch of the text where a value under a password key ends at one of
// `stops`: in a path a '/' ends it, in a query or fragment only the item
// separators do.
struct Region
{
    qsizetype begin = 0;
    qsizetype end = 0;
    const char* stops = nullptr;
};

const char kFreeStops[] = "&;# \t\r\n\"'<>";
const char kPathStops[] = "/;&?# \t\r\n\"'<>";
// A key ends where an item, a path segment or a nested address begins.
const char kKeyStops[] = "&;?/#=,:@ \t\r\n\"'<>";

// The text after some rounds of percent-decoding (and, in one line of
// rounds, '+' read as a space), each byte with the stretch of the original
// text it came from.
struct Level
{
    QByteArray bytes;
    QByteArray lower; // ASCII letters in lower case, for matching
    QList<qsizetype> from;
    QList<qsizetype> to;
    // Each character in its compatibility form and case-folded ("\uFF12"
    // is "2", "\uFF1D" is "="): `lower` is then folded as a whole.
    bool folded = false;
};

Level Decoded(const Level& in, bool plusIsSpace)
{
    Level out;
    const qsizetype n = in.bytes.size();
    out.bytes.reserve(n);
    out.from.reserve(n);
    out.to.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const char c = in.bytes[i];
        if (c == '%' && i + 2 < n && HexDigitValue(in.bytes[i + 1]) >= 0 && HexDigitValue(in.bytes[i + 2]) >= 0) {
            out.bytes += char(HexDigitValue(in.bytes[i + 1]) * 16 + HexDigitValue(in.bytes[i + 2]));
            out.from << in.from[i];
            out.to << in.to[i + 2];
            i += 3;
            continue;
        }
        out.bytes += (plusIsSpace && c == '+') ? ' ' : c;
        out.from << in.from[i];
        out.to << in.to[i];
        ++i;
    }
    out.lower = out.bytes.toLower();
    return out;
}

// The length of the UTF-8 character at `i`, or 0 when none starts there.
int Utf8Length(const QByteArray& bytes, qsizetype i)
{
    const auto lead = uchar(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                                                      : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((uchar(bytes[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

Level Folded(const Level& in)
{
    Level out;
    out.folded = true;
    const qsizetype n = in.bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int length = Utf8Length(in.bytes, i);
        QByteArray folded;
        if (length <= 1) {
            folded = QByteArray(1, length == 1 ? char(QChar::toLower(uchar(in.bytes[i]))) : in.bytes[i]);
        } else {
            folded = QString::fromUtf8(in.bytes.mid(i, length))
                         .normalized(QString::NormalizationForm_KC)
                         .toCaseFolded()
                         .toUtf8();
        }
        const qsizetype step = std::max(length, 1);
        for (const char c : std::as_const(folded)) {
            out.bytes += c;
            out.from << in.from[i];
            out.to << in.to[i + step - 1];
        }
        i += step;
    }
    out.lower = out.bytes;
    return out;
}

// The text as written and as up to three rounds of decoding read it, with
// and without '+' for a space; each of these also folded where that
// changes it.
QList<Level> Levels(const QByteArray& text)
{
    Level plain;
    plain.bytes = text;
    plain.lower = text.toLower();
    for (qsizetype i = 0; i < text.size(); ++i) {
        plain.from << i;
        plain.to << i + 1;
    }
    QList<Level> levels{plain};
    for (bool plus : {false, true}) {
        Level level = plain;
        for (int round = 0; round < 3; ++round) {
            Level next = Decoded(level, plus);
            if (next.bytes == level.bytes && next.from == level.from)
                break;
            levels << next;
            level = std::move(next);
        }
    }
    for (qsizetype i = 0, count = levels.size(); i < count; ++i) {
        Level folded = Folded(levels[i]);
        if (folded.bytes != levels[i].lower)
            levels << std::move(folded);
    }
    return levels;
}

struct Masking
{
    QByteArray text;
    QList<bool> masked;
    QList<bool> dropped;
    QList<Level> levels;
    // Values found under password keys, as each level reads them.
    QStringList values;

    explicit Masking(const QString& input)
        : text(input.toUtf8())
        , masked(text.size(), false)
        , dropped(text.size(), false)
        , levels(Levels(text))
    {
    }

    void mask(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i)
            masked[i] = true;
    }

    void maskNeedles(const QStringList& needles)
    {
        for (const QString& needle : needles) {
            const QByteArray lower = needle.toUtf8().toLower();
            const QByteArray folded = needle.normalized(QString::NormalizationForm_KC).toCaseFolded().toUtf8();
            if (lower.isEmpty() || folded.isEmpty())
                continue;
            for (const Level& level : std::as_const(levels)) {
                const QByteArray& n = level.folded ? folded : lower;
                for (qsizetype at = level.lower.indexOf(n); at >= 0; at = level.lower.indexOf(n, at + 1))
                    mask(level.from[at], level.to[at + n.size() - 1]);
            }
        }
    }

    // Masks the value after each key that names a password: "key=value",
    // "key:value", a path segment after one that is such a key, and
    // "\"key\": \"value\"" as in JSON.
    void maskKeyValues(const Region& region)
    {
        const auto inside = [&region](const Level& level, qsizetype i) {
            return level.from[i] >= region.begin && level.to[i] <= region.end;
        };
        for (const Level& level : std::as_const(levels)) {
            const QByteArray& b = level.bytes;
            const qsizetype n = b.size();
            // Every separator inside a value masked already ends where that value ends.
            qsizetype doneUntil = 0;
            for (qsizetype sep = 0; sep < n; ++sep) {
                const char s = b[sep];
                if ((s != '=' && s != ':' && s != '/') || !inside(level, sep) || sep < doneUntil)
                    continue;
                qsizetype keyEnd = sep;
                // A quoted key: "password": "value".
                while (s == ':' && keyEnd > 0 && b[keyEnd - 1] == ' ' && inside(level, keyEnd - 1))
                    --keyEnd;
                const bool quoted = s == ':' && keyEnd > 0 && b[keyEnd - 1] == '"' && inside(level, keyEnd - 1);
                if (quoted)
                    --keyEnd;
                qsizetype keyStart = keyEnd;
                while (keyStart > 0 && inside(level, keyStart - 1) && !std::strchr(kKeyStops, b[keyStart - 1]))
                    --keyStart;
                if (quoted && (keyStart == 0 || b[keyStart - 1] != '"'))
                    continue;
                const QByteArray key = b.mid(keyStart, keyEnd - keyStart);
                // "host.example:8080", "host.example/page": a host, not a key.
                if (key.isEmpty() || (s != '=' && !quoted && key.contains('.'))
                    || !WebLink::NamesPassword(QString::fromUtf8(key)))
                    continue;
                qsizetype begin = sep + 1;
                while (s == ':' && begin < n && b[begin] == ' ' && inside(level, begin))
                    ++begin;
                const bool quotedValue = begin < n && b[begin] == '"' && inside(level, begin);
                if (quotedValue)
                    ++begin;
                qsizetype end = begin;
                // (strchr finds a NUL too: it ends a key or value.)
                if (quotedValue) {
                    while (end < n && inside(level, end) && b[end] != '"')
                        end += (b[end] == '\\' && end + 1 < n) ? 2 : 1;
                    end = std::min(end, n);
                } else {
                    while (end < n && inside(level, end) && !std::strchr(region.stops, b[end])
                           && !(s == '/' && b[end] == '/') && !(quoted && std::strchr(",}]", b[end])))
                        ++end;
                }
                doneUntil = end;
                if (end == begin)
                    continue;
                mask(level.from[begin], level.to[end - 1]);
                const QString value = QString::fromUtf8(b.mid(begin, end - begin));
                if (!values.contains(value))
                    values << value;
            }
        }
    }

    QString result() const
    {
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (dropped[i])
                continue;
            if (!masked[i]) {
                out += text[i];
                continue;
            }
            out += kMask;
            while (i + 1 < text.size() && (masked[i + 1] || dropped[i + 1]))
                ++i;
        }
        return QString::fromUtf8(out);
    }
};

QString OwnPassword()
{
    return Pentagon::GetCurrentUser()->GetPassword();
}

// The path, query and fragment of `encoded`, the fully encoded form of
// `url`; the whole text as one free stretch when they cannot be told apart.
QList<Region> Regions(const QUrl& url, const QString& encoded, Region* query)
{
    const auto bytes = [&encoded](qsizetype chars) { return encoded.left(chars).toUtf8().size(); };
    QList<Region> regions;
    qsizetype end = encoded.size();
    if (url.hasFragment()) {
        const QString fragment = url.fragment(QUrl::FullyEncoded);
        const qsizetype begin = end - fragment.size();
        if (begin < 1 || encoded[begin - 1] != QLatin1Char('#') || encoded.mid(begin) != fragment)
            return {{0, bytes(encoded.size()), kFreeStops}};
        regions << Region{bytes(begin), bytes(end), kFreeStops};
        end = begin - 1;
    }
    if (url.hasQuery()) {
        const QString text = url.query(QUrl::FullyEncoded);
        const qsizetype begin = end - text.size();
        if (begin < 1 || encoded[begin - 1] != QLatin1Char('?') || encoded.mid(begin, text.size()) != text)
            return {{0, bytes(encoded.size()), kFreeStops}};
        *query = Region{bytes(begin), bytes(end), kFreeStops};
        regions << *query;
        end = begin - 1;
    }
    const QString path = url.path(QUrl::FullyEncoded);
    const qsizetype begin = end - path.size();
    if (begin < 0 || encoded.mid(begin, path.size()) != path)
        return {{0, bytes(encoded.size()), kFreeStops}};
    regions << Region{bytes(begin), bytes(end), kPathStops};
    return regions;
}

} // namespace

bool WebLink::NamesPassword(const QString& key)
{
    // Split into words: at anything but a letter or a digit, where letters
    // and digits meet ("pw1"), and where a capital follows a small letter
    // ("userPw"); matched in the compatibility form, case-folded.
    QString joined;
    QStringList words;
    QString word;
    const auto endWord = [&words, &word] {
        if (!word.isEmpty())
            words << word.toCaseFolded();
        word.clear();
    };
    const QString normal = key.normalized(QString::NormalizationForm_KC);
    for (const QChar c : normal) {
        if (!c.isLetterOrNumber()) {
            endWord();
            continue;
        }
        if (!word.isEmpty()
            && ((c.isUpper() && word.back().isLower()) || c.isDigit() != word.back().isDigit()))
            endWord();
        word += c;
        joined += c;
    }
    endWord();
    joined = joined.toCaseFolded();
    // Words that name a password, a PIN or a secret wherever they stand in
    // the key, and short ones that do only as a word of their own.
    static const char* const kInside[] = {
        "pass", "pwd", "pswd", "secret", "kennwort", "wachtwoord", "senha", "contrasena", "contraseña",
        "salasana", "haslo", "hasło", "heslo", "jelszo", "jelszó", "losenord", "lösenord", "sifre", "şifre",
        "пароль", "密码", "密碼", "口令", "暗号", "パスワード", "비밀번호", "pincode"};
    static const char* const kWord[] = {"pw", "psw", "pin", "mima", "parol", "parola", "parolă"};
    for (const char* inside : kInside) {
        if (joined.contains(QString::fromUtf8(inside)))
            return true;
    }
    for (const QString& w : std::as_const(words)) {
        if (w.endsWith(QLatin1String("pw")))
            return true;
        for (const char* whole : kWord) {
            if (w == QString::fromUtf8(whole))
                return true;
        }
    }
    return false;
}

QStringList WebLink::Secrets(const QUrl& url)
{
    return Secrets(url, OwnPassword());
}

QStringList WebLink::Secrets(const QUrl& url, const QString& ownPassword)
{
    QStringList secrets;
    const auto add = [&secrets](const QString& secret) {
        if (!secret.isEmpty() && !secrets.contains(secret))
            secrets << secret;
    };
    add(ownPassword);
    add(url.password(QUrl::FullyEncoded));
    add(url.password(QUrl::FullyDecoded));
    const QString encoded = url.toString(QUrl::FullyEncoded);
    Masking values(encoded);
    Region query;
    for (const Region& region : Regions(url, encoded, &query))
        values.maskKeyValues(region);
    for (const QString& value : std::as_const(values.values))
        add(value);
    // The longest first, so that a part of another is not masked alone.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return secrets;
}

QString WebLink::Masked(const QString& text, const QStringList& secrets)
{
    Masking masking(text);
    masking.maskNeedles(secrets);
    masking.maskKeyValues({0, masking.text.size(), kFreeStops});
    return masking.result();
}

QString WebLink::Shown(const QUrl& url)
{
    return Shown(url, OwnPassword());
}

QString WebLink::Shown(const QUrl& url, const QString& ownPassword)
{
    const QUrl shown = url.adjusted(QUrl::RemovePassword);
    const QString encoded = shown.toString(QUrl::FullyEncoded);
    Masking masking(encoded);
    QStringList needles = Secrets(url, ownPassword);
    // A host is shown in its ASCII form, where the password may not be
    // found letter by letter.
    if (!ownPassword.isEmpty() && shown.host(QUrl::FullyDecoded).contains(ownPassword, Qt::CaseInsensitive)
        && !shown.host(QUrl::FullyEncoded).contains(ownPassword, Qt::CaseInsensitive))
        needles << shown.host(QUrl::FullyEncoded);
    masking.maskNeedles(needles);
    Region query{-1, -1, nullptr};
    for (const Region& region : Regions(shown, encoded, &query))
        masking.maskKeyValues(region);
    // Query items under a password key go whole, with one separator.
    if (query.stops) {
        const Level& plain = masking.levels.first();
        qsizetype begin = query.begin;
        bool keptOne = false;
        qsizetype lastKeptEnd = -1;
        QList<std::pair<qsizetype, qsizetype>> items;
        while (begin <= query.end) {
            qsizetype end = plain.bytes.indexOf('&', begin);
            if (end < 0 || end > query.end)
                end = query.end;
            items.append({begin, end});
            begin = end + 1;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto [from, to] = items[i];
            const qsizetype eq = plain.bytes.indexOf('=', from);
            // The key as a server reads it.
            QByteArray key = plain.bytes.mid(from, (eq >= 0 && eq < to ? eq : to) - from);
            if (!NamesPassword(QUrl::fromPercentEncoding(key.replace('+', ' ')))) {
                keptOne = true;
                lastKeptEnd = to;
                continue;
            }
            // With the separator after it, or, for the last item, the one before.
            const qsizetype dropFrom = (i + 1 == items.size() && keptOne) ? lastKeptEnd : from;
            const qsizetype dropTo = (i + 1 == items.size()) ? to : to + 1;
            for (qsizetype k = dropFrom; k < dropTo; ++k)
                masking.dropped[k] = true;
        }
        if (!keptOne && query.begin > 0)
            masking.dropped[query.begin - 1] = true;
    }
    return masking.result();
}

bool WebLink::Open(const QUrl& url, bool allowFtp)
{
    if (Check(url, allowFtp) != Verdict::Web)
        return false;
    return QDesktopServices::openUrl(url);
}
