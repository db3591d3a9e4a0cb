/*
 * Puts a backtracking pattern matcher behind string.find, match, gmatch and gsub that charges its
 * work to the state's LuaApiContext. Each library function builds a Matcher on the C stack, tries
 * one start position after another with matchAt, and turns the captures of a successful attempt
 * into Lua results. The matcher counts steps as it goes and hands them over in batches; the
 * library functions charge the remainder before they push results or run script code.
 */
#include "lua/LuaBoundedPatterns.h"

#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "lua/LuaApiContext.h"
#include "lua/LuaCallbackNesting.h"

namespace luaBoundedPatternsDetail
{
constexpr int maxCaptures = 32;
// A finished capture has a length of zero or more, so these two negative marks can't be mistaken
// for one.
constexpr ptrdiff_t captureUnfinished = -1;
constexpr ptrdiff_t capturePosition = -2;
// Nested matches, as LuaJIT limits them.
constexpr int maxDepth = 200;
// Steps are charged to the budget in batches of this many.
constexpr int64_t chargeBatch = 4096;
constexpr char escape = '%';
// A find pattern without any of these characters is searched as plain text, without the matcher.
constexpr const char* specials = "^$*+?.([%-";

// The character classes of LuaJIT's matcher: ASCII, whatever the process locale.
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
// The range from tab to carriage return also covers newline, vertical tab and form feed.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(int c) { return c < 32 || c == 127; }
bool isPunct(int c) { return c > 32 && c < 127 && !isAlnum(c); }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int toLower(int c) { return isUpper(c) ? c + ('a' - 'A') : c; }

// A stretch of the subject: init points into the Lua string, and length is a byte count or one of
// the two negative marks.
struct Capture
{
    const char* init;
    ptrdiff_t length;
};

// The state of one library call: the subject, the captures of the latest attempt and the steps not
// yet charged. The captures point into the subject, so that string must stay on the Lua stack or
// in an upvalue for as long as the matcher is used.
class Matcher
{
public:
    Matcher(lua_State* state, const char* subject, size_t length)
        : L(state), context(LuaApiContext::get(state)), sourceStart(subject), sourceEnd(subject + length)
    {
    }
    ~Matcher() = default;
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // The end of the match of the pattern at s, or null.
    const char* matchAt(const char* s, const char* p)
    {
        // A successful attempt leaves its captures behind for pushCaptures, so the next one has to
        // drop them first.
        level = 0;
        depth = 0;
        return match(s, p);
    }

    // Charges what is left of the steps; the budget's error is raised here.
    void chargeRest()
    {
        // A state without a context has nothing to charge to, and its steps are dropped.
        if (uncharged > 0 && context != nullptr)
            context->chargeInstructions(L, uncharged);
        uncharged = 0;
    }

    // The charge can raise an error, so a match may end at any step. With 4000 steps waiting,
    // step(200) passes the batch size and charges all 4200 at once.
    void step(int64_t count = 1)
    {
        uncharged += count;
        if (uncharged >= chargeBatch)
            chargeRest();
    }

    // s and e bound the whole match, which stands in for capture 0 when the pattern has none; that
    // is how "%1" in a replacement works without parentheses.
    void pushOneCapture(int index, const char* s, const char* e)
    {
        if (index >= level)
        {
            if (index != 0)
                luaL_error(L, "invalid capture index");
            lua_pushlstring(L, s, size_t(e - s));
            return;
        }
        const ptrdiff_t length = captures[index].length;
        // matchItems accepts the end of the pattern even with a capture still open, so a pattern
        // such as "(a" is refused only here.
        if (length == captureUnfinished)
            luaL_error(L, "unfinished capture");
        // Positions are 1-based for Lua: "()ll" in "hello" matches at offset 2 and yields 3.
        if (length == capturePosition)
            lua_pushinteger(L, lua_Integer(captures[index].init - sourceStart + 1));
        else
            lua_pushlstring(L, captures[index].init, size_t(length));
    }

    // With s null, only the pattern's captures (find's extra results).
    int pushCaptures(const char* s, const char* e)
    {
        // Matching "a" in "ab" has no captures and yields the whole "a"; find passes null and gets
        // nothing extra, as it already returns the positions.
        const int count = level == 0 && s != nullptr ? 1 : level;
        luaL_checkstack(L, count, "too many captures");
        for (int index = 0; index < count; ++index)
            pushOneCapture(index, s, e);
        return count;
    }

    const char* subjectStart() const { return sourceStart; }
    const char* subjectEnd() const { return sourceEnd; }
    int captureCount() const { return level; }

private:
    lua_State* L;
    LuaApiContext* context;
    const char* sourceStart;
    const char* sourceEnd;
    // Captures opened so far, finished or not; only the entries below this index hold values.
    int level = 0;
    int depth = 0;
    int64_t uncharged = 0;
    Capture captures[maxCaptures];

    // Turns the digit of a back reference into an index: '1' becomes 0, and '0' becomes -1 and is
    // refused. A capture still open is refused too, since its length isn't known yet.
    int checkCapture(int l)
    {
        l -= '1';
        if (l < 0 || l >= level || captures[l].length == captureUnfinished)
            luaL_error(L, "invalid capture index");
        return l;
    }

    // The search runs backwards because a ')' closes the innermost open capture: in "((a)b)" the
    // first one closes index 1, the second index 0.
    int captureToClose()
    {
        for (int l = level - 1; l >= 0; --l)
            if (captures[l].length == captureUnfinished)
                return l;
        luaL_error(L, "invalid pattern capture");
        return 0;
    }

    // Returns the position just after one single-character item, where a repetition sign may
    // stand: for "[a-c]+x" that is the '+'. It relies on the zero byte that ends a Lua string to
    // notice an unfinished item.
    const char* classEnd(const char* p)
    {
        switch (*p++)
        {
        case escape:
            if (*p == '\0')
                luaL_error(L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^')
                ++p;
            // The test comes after the first character, so a ']' right behind "[" or "[^" belongs
            // to the set: "[]a]" holds ']' and 'a'.
            do
            {
                if (*p == '\0')
                    luaL_error(L, "malformed pattern (missing ']')");
                // The character after '%' is stepped over, so "%]" does not close the set.
                if (*(p++) == escape && *p != '\0')
                    ++p;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
        }
    }

    static bool matchClass(int c, int cl)
    {
        bool result;
        switch (toLower(cl))
        {
        case 'a': result = isAlpha(c); break;
        case 'c': result = isControl(c); break;
        case 'd': result = isDigit(c); break;
        case 'l': result = isLower(c); break;
        case 'p': result = isPunct(c); break;
        case 's': result = isSpace(c); break;
        case 'u': result = isUpper(c); break;
        case 'w': result = isAlnum(c); break;
        case 'x': result = isHexDigit(c); break;
        case 'z': result = c == 0; break;
        default: return cl == c;
        }
        // An upper-case letter inverts its class: "%D" against 'x' finds no digit, and the negated
        // result is true.
        return isLower(cl) ? result : !result;
    }

    // p at the '[', end at its ']'.
    static bool matchBracketClass(int c, const char* p, const char* end)
    {
        bool wanted = true;
        if (*(p + 1) == '^')
        {
            wanted = false;
            ++p;
        }
        while (++p < end)
        {
            // The escape is tested before the range, so in "[%a-z]" the '-' and the 'z' are plain
            // members after the class "%a".
            if (*p == escape)
            {
                ++p;
                if (matchClass(c, static_cast<unsigned char>(*p)))
                    return wanted;
            }
            else if (*(p + 1) == '-' && p + 2 < end)
            {
                // A '-' directly before the closing ']' fails the test above and counts as itself,
                // as in "[a-]". Both ends of the range are compared as unsigned bytes, so bytes
                // above 127 keep their order.
                p += 2;
                if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                    return wanted;
            }
            else if (static_cast<unsigned char>(*p) == c)
                return wanted;
        }
        return !wanted;
    }

    static bool singleMatch(int c, const char* p, const char* ep)
    {
        switch (*p)
        {
        case '.': return true;
        case escape: return matchClass(c, static_cast<unsigned char>(*(p + 1)));
        // ep is one past the item, so ep - 1 is the closing ']' that the set matcher needs.
        case '[': return matchBracketClass(c, p, ep - 1);
        default: return static_cast<unsigned char>(*p) == c;
        }
    }

    // The end is tested before the byte is read. No item, not even '.', matches at the end of the
    // subject.
    bool singleMatchAt(const char* s, const char* p, const char* ep) const
    {
        return s < sourceEnd && singleMatch(static_cast<unsigned char>(*s), p, ep);
    }

    // p is at the two delimiters after "%b". For "()" on "(a(b)c)d" the count goes 1, 2, 1, 0 and
    // the result points at the 'd'.
    const char* matchBalance(const char* s, const char* p)
    {
        if (*p == '\0' || *(p + 1) == '\0')
            luaL_error(L, "unbalanced pattern");
        if (s >= sourceEnd || *s != *p)
            return nullptr;
        const char open = *p;
        const char close = *(p + 1);
        int count = 1;
        while (++s < sourceEnd)
        {
            step();
            // The closing character is tested first, so with two equal delimiters the next
            // occurrence ends the match instead of nesting.
            if (*s == close)
            {
                if (--count == 0)
                    return s + 1;
            }
            else if (*s == open)
                ++count;
        }
        return nullptr;
    }

    // Takes as many characters as fit, then gives them back one at a time until the rest of the
    // pattern matches. "a*ab" on "aab" first takes two, fails on the rest, and succeeds with one.
    const char* maxExpand(const char* s, const char* p, const char* ep)
    {
        ptrdiff_t i = 0;
        while (singleMatchAt(s + i, p, ep))
        {
            step();
            ++i;
        }
        for (; i >= 0; --i)
            if (const char* result = match(s + i, ep + 1))
                return result;
        return nullptr;
    }

    // Tries the rest of the pattern first and takes one more character only after a failure. "a-b"
    // on "aab" tries 'b' at offsets 0, 1 and 2. The end of the subject stops the loop, since no
    // item matches there.
    const char* minExpand(const char* s, const char* p, const char* ep)
    {
        for (;;)
        {
            if (const char* result = match(s, ep + 1))
                return result;
            if (!singleMatchAt(s, p, ep))
                return nullptr;
            ++s;
        }
    }

    const char* startCapture(const char* s, const char* p, ptrdiff_t what)
    {
        if (level >= maxCaptures)
            luaL_error(L, "too many captures");
        captures[level].init = s;
        captures[level].length = what;
        ++level;
        const char* result = match(s, p);
        // The capture is withdrawn on failure, so a caller that tries another way finds the level
        // it started with.
        if (result == nullptr)
            --level;
        return result;
    }

    const char* endCapture(const char* s, const char* p)
    {
        const int l = captureToClose();
        captures[l].length = s - captures[l].init;
        const char* result = match(s, p);
        // The capture is opened again on failure, so an earlier repetition can close it elsewhere:
        // "(a*)ab" on "aab" closes with length 2, fails, and then closes with length 1.
        if (result == nullptr)
            captures[l].length = captureUnfinished;
        return result;
    }

    const char* matchCapture(const char* s, int l)
    {
        l = checkCapture(l);
        const size_t length = size_t(captures[l].length);
        // The comparison costs as much as the capture is long, so it is charged by length and not
        // as one step.
        step(int64_t(length));
        // The remaining length is tested first, so memcmp never reads past the subject. "(..)%1"
        // on "abab" compares two bytes at offset 2 and returns the end.
        if (size_t(sourceEnd - s) >= length && std::memcmp(captures[l].init, s, length) == 0)
            return s + length;
        return nullptr;
    }

    // Every recursion passes through here, so the depth limit bounds the use of the C stack. Plain
    // items and the characters of a repetition are handled in loops and add no depth.
    const char* match(const char* s, const char* p)
    {
        if (++depth > maxDepth)
            luaL_error(L, "pattern too complex");
        const char* result = matchItems(s, p);
        --depth;
        return result;
    }

    // The pattern from p on, item by item; recursion only where the match may go back.
    const char* matchItems(const char* s, const char* p)
    {
        for (;;)
        {
            // Each visit to an item is counted, including the repeated ones after going back, so
            // heavy backtracking shows up in the charge.
            step();
            switch (*p)
            {
            case '(':
                // "()" records a position and takes no text. In either case the rest of the
                // pattern is matched inside the call, whose result is the result of all of it.
                if (*(p + 1) == ')')
                    return startCapture(s, p + 2, capturePosition);
                return startCapture(s, p + 1, captureUnfinished);
            case ')':
                return endCapture(s, p + 1);
            case '\0':
                return s;
            case '$':
                // '$' is an anchor only as the last character of the pattern; elsewhere it falls
                // through and matches itself.
                if (*(p + 1) == '\0')
                    return s == sourceEnd ? s : nullptr;
                break;
            case escape:
                if (*(p + 1) == 'b')
                {
                    s = matchBalance(s, p + 2);
                    if (s == nullptr)
                        return nullptr;
                    // "%b" and its two delimiters are four characters.
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f')
                {
                    p += 2;
                    if (*p != '[')
                        luaL_error(L, "missing '[' after '%%f' in pattern");
                    const char* ep = classEnd(p);
                    // Outside the subject the neighbour counts as a zero byte, so a frontier can
                    // match at either edge. "%f[%a]" on "12ab" matches at offset 2, between '2'
                    // and 'a', and s does not move because a frontier takes no characters.
                    const int previous = s == sourceStart ? 0 : static_cast<unsigned char>(*(s - 1));
                    const int current = s < sourceEnd ? static_cast<unsigned char>(*s) : 0;
                    if (matchBracketClass(previous, p, ep - 1) || !matchBracketClass(current, p, ep - 1))
                        return nullptr;
                    p = ep;
                    continue;
                }
                if (isDigit(static_cast<unsigned char>(*(p + 1))))
                {
                    s = matchCapture(s, static_cast<unsigned char>(*(p + 1)));
                    if (s == nullptr)
                        return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
            }
            // A single character class, perhaps with a repetition.
            const char* ep = classEnd(p);
            // A failed match is no verdict yet: '?', '*' and '-' after the item also accept no
            // occurrence.
            const bool matched = singleMatchAt(s, p, ep);
            switch (*ep)
            {
            case '?':
                // Going on with the character needs a recursive call, because a failure must come
                // back here to try without it; going on without it is the last choice and stays in
                // the loop.
                if (matched)
                    if (const char* result = match(s + 1, ep + 1))
                        return result;
                p = ep + 1;
                continue;
            case '*':
                return maxExpand(s, p, ep);
            case '+':
                // One occurrence is required, and from there on '+' behaves like '*'.
                return matched ? maxExpand(s + 1, p, ep) : nullptr;
            case '-':
                return minExpand(s, p, ep);
            default:
                if (!matched)
                    return nullptr;
                ++s;
                p = ep;
                continue;
            }
        }
    }
};

bool hasSpecials(const char* pattern, size_t length)
{
    // strchr also finds the zero that ends the list, so a zero byte in the pattern is excluded
    // explicitly.
    for (size_t i = 0; i < length; ++i)
        if (std::strchr(specials, pattern[i]) != nullptr && pattern[i] != '\0')
            return true;
    return false;
}

// The 0-based start of a search, as LuaJIT takes its third argument.
size_t startOf(lua_State* L, int index, size_t length)
{
    // Negative positions count from the end, and the result is kept between 0 and length: for
    // length 5, -2 gives 3, 0 and -9 give 0, and 10 gives 5.
    lua_Integer start = luaL_optinteger(L, index, 1);
    if (start < 0)
        start += lua_Integer(length);
    else
        --start;
    if (start < 0)
        start = 0;
    return size_t(start) > length ? length : size_t(start);
}

// Shared body of find and match: find returns the start and end before any captures, match returns
// the captures or the whole text.
int findAux(lua_State* L, bool find)
{
    size_t length = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const size_t start = startOf(L, 3, length);
    Matcher matcher(L, subject, length);
    if (find && (lua_toboolean(L, 4) || !hasSpecials(pattern, patternLength)))
    {
        const std::string_view haystack(subject + start, length - start);
        const std::string_view needle(pattern, patternLength);
        // The searcher is a temporary and is destroyed with this statement, before the charge
        // below can raise an error.
        const auto found = std::search(haystack.begin(), haystack.end(),
                                       std::boyer_moore_searcher(needle.begin(), needle.end()));
        matcher.step(int64_t(haystack.size() + needle.size()));
        matcher.chargeRest();
        // An empty pattern is found even in an empty rest, where the result equals the end as
        // well: searching "abc" for "" from 10 returns 4 and 3.
        if (found == haystack.end() && !needle.empty())
        {
            lua_pushnil(L);
            return 1;
        }
        const size_t at = start + size_t(found - haystack.begin());
        lua_pushinteger(L, lua_Integer(at + 1));
        lua_pushinteger(L, lua_Integer(at + patternLength));
        return 2;
    }
    // The anchor ties the match to the start position, not to the beginning of the subject: "^a"
    // in "xab" from 2 matches.
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    const char* s = subject + start;
    do
    {
        if (const char* end = matcher.matchAt(s, pattern))
        {
            matcher.chargeRest();
            if (!find)
                return matcher.pushCaptures(s, end);
            // The exclusive 0-based end equals the inclusive 1-based one: "l(l)" in "hello" spans
            // offsets 2 to 4 and returns 3, 4 and "l".
            lua_pushinteger(L, lua_Integer(s - subject + 1));
            lua_pushinteger(L, lua_Integer(end - subject));
            return matcher.pushCaptures(nullptr, nullptr) + 2;
        }
    } while (s++ < matcher.subjectEnd() && !anchored);
    // The loop above also tries the end of the subject itself, since a pattern may match the empty
    // text there.
    matcher.chargeRest();
    lua_pushnil(L);
    return 1;
}

int find(lua_State* L)
{
    return findAux(L, true);
}

int matchFunction(lua_State* L)
{
    return findAux(L, false);
}

// Upvalues: the subject, the pattern and where the next search starts.
int gmatchStep(lua_State* L)
{
    size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    Matcher matcher(L, subject, length);
    // A leading '^' is not removed here, and the matcher has no case for it, so gmatch takes it as
    // an ordinary character.
    for (const char* s = subject + lua_tointeger(L, lua_upvalueindex(3)); s <= matcher.subjectEnd(); ++s)
    {
        if (const char* end = matcher.matchAt(s, pattern))
        {
            matcher.chargeRest();
            lua_Integer next = lua_Integer(end - subject);
            // An empty match moves on by one, or the iteration would never end.
            if (end == s)
                ++next;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return matcher.pushCaptures(s, end);
        }
    }
    matcher.chargeRest();
    // No results make the generic for loop end.
    return 0;
}

int gmatch(lua_State* L)
{
    // The checks also turn numbers into strings in place, so the upvalues are strings. settop
    // drops further arguments, leaving the two directly below the start offset in the order
    // gmatchStep expects.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

void addReplacementText(Matcher& matcher, lua_State* L, luaL_Buffer& buffer, const char* s, const char* e)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != escape)
        {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        // Past the '%', a digit selects a capture and another character stands for itself, so "%%"
        // gives "%". With "b" captured, "<%1>" becomes "<b>".
        ++i;
        if (!isDigit(static_cast<unsigned char>(text[i])))
            luaL_addchar(&buffer, text[i]);
        else if (text[i] == '0')
            luaL_addlstring(&buffer, s, size_t(e - s));
        else
        {
            matcher.pushOneCapture(text[i] - '1', s, e);
            luaL_addvalue(&buffer);
        }
    }
}

void addReplacement(Matcher& matcher, lua_State* L, luaL_Buffer& buffer, const char* s, const char* e)
{
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        addReplacementText(matcher, L, buffer, s, e);
        return;
    case LUA_TFUNCTION:
    {
        // lua_call expects the function below its arguments, so it is pushed before the captures.
        lua_pushvalue(L, 3);
        const int count = matcher.pushCaptures(s, e);
        lua_call(L, count, 1);
        break;
    }
    default:
        // A table is looked up by the first capture, or by the whole match when there is none;
        // lua_gettable honours __index.
        matcher.pushOneCapture(0, s, e);
        lua_gettable(L, 3);
        break;
    }
    // nil or false keeps the matched text. On every path exactly one value is left on top for
    // luaL_addvalue to take.
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s));
    }
    else if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(&buffer);
}

int gsub(lua_State* L)
{
    // Replacement functions and __index may call gsub again.
    const LuaCallbackNesting nesting(L);
    size_t length = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checkstring(L, 2);
    const int replacementType = lua_type(L, 3);
    // A subject of n characters has at most n + 1 matches, counting an empty one at the end, so
    // the default sets no limit.
    const lua_Integer maxCount = luaL_optinteger(L, 4, lua_Integer(length) + 1);
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    Matcher matcher(L, subject, length);
    luaL_Buffer buffer;
    // The buffer may keep pieces on the Lua stack, so between additions nothing else may be left
    // on top of it.
    luaL_buffinit(L, &buffer);
    const char* s = subject;
    lua_Integer count = 0;
    while (count < maxCount)
    {
        const char* end = matcher.matchAt(s, pattern);
        if (end != nullptr)
        {
            ++count;
            // A replacement function runs script code: what the matcher counted so far is
            // charged first.
            matcher.chargeRest();
            addReplacement(matcher, L, buffer, s, end);
        }
        // After an empty match or none, one character is copied and the search moves on, so the
        // loop always advances. "x*" replaced by "-" in "ab" gives "-a-b-" and 3.
        if (end != nullptr && end > s)
            s = end;
        else if (s < matcher.subjectEnd())
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
    }
    matcher.chargeRest();
    // Copies what follows the last match, also after an anchored attempt or when the count limit
    // stopped the loop.
    luaL_addlstring(&buffer, s, size_t(matcher.subjectEnd() - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace luaBoundedPatternsDetail

// Overwrites the functions in the string table itself, so the table must exist already; a state
// without one is left unchanged. Calls such as s:find(...) are covered too, because the string
// library makes this table the __index of strings.
void luaInstallBoundedPatterns(lua_State* L)
{
    using namespace luaBoundedPatternsDetail;
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    const struct
    {
        const char* name;
        lua_CFunction function;
    } functions[] = {{"find", find}, {"match", matchFunction}, {"gmatch", gmatch}, {"gsub", gsub}};
    for (const auto& entry : functions)
    {
        lua_pushcfunction(L, entry.function);
        lua_setfield(L, -2, entry.name);
    }
    // LuaJIT built with Lua 5.0's name of gmatch keeps it as a second name.
    lua_getfield(L, -1, "gfind");
    const bool hasOldName = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasOldName)
    {
        lua_pushcfunction(L, gmatch);
        lua_setfield(L, -2, "gfind");
    }
    lua_pop(L, 1);
}
