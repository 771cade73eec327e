#pragma once

#include "engine/CompiledRecords.h"

#include <QStringView>

#include <limits>
#include <span>
#include <string>
#include <vector>

namespace karolix {

class ReferenceSet;

// What the shipped engine keeps beside a reference set to answer a lookup quickly.
//
// Candidates. A manufacturer can accept a VIN only if every class up to the one that completes positions 1 to 3
// fits: until then no identifier position has passed, so a class without a fitting code gives the manufacturer
// up. When every code of one of those classes is a plain code (no '*', neither "ZHECK" nor "YEAR"), that class
// fits exactly when MatchChars equals one of them, so such manufacturers are found through a hash of (that
// class's mask, code); the first such class is the key. The others remain candidates for every VIN. Manufacturers
// without classes or with a blank first mask never accept and are no candidates at all. Candidates are listed by their
// rank in each of the two walking orders, ascending.
//
// Layout. The classes, codes and compiled records the walk reads are copied into flat arrays, manufacturer after
// manufacturer, so that walking one manufacturer touches a few neighbouring cache lines instead of many scattered
// allocations. Indexes match the reference set's: class i of manufacturer m is classAt(m, i), and code k of a class
// is codeAt(class, k), k counting within the class's code group.
class ReferenceIndex
{
public:
    static constexpr int maxKeyLength = 17; // a MatchChars of one-character cells has at most 17 characters

    struct Manufacturer
    {
        int firstClass = 0;
        int classCount = 0;
    };
    struct Class
    {
        qint32 mask = 0;
        bool blank = false; // the mask is empty
        int firstCode = 0;  // the class's code group
        int codeCount = 0;
        int lookup = -1; // into the class lookups, for a class of many codes
    };
    struct Code
    {
        const QString* main = nullptr; // the code as the table holds it
        CompiledRecords::Range record;
        qint16 length = 0; // of main; its characters are in text when length <= maxKeyLength
        quint8 wildcards = 0;
        bool checkDigit = false; // "ZHECK"
        bool modelYear = false;  // "YEAR"
        char16_t text[maxKeyLength] = {};

        bool equals(QStringView matchChars) const
        {
            if (length != matchChars.size())
                return false;
            for (int i = 0; i < length; ++i) {
                if (text[i] != matchChars[i].unicode())
                    return false;
            }
            return true;
        }
    };
    // A manufacturer by its rank in the walking order and its index into the reference set.
    struct Candidate
    {
        int rank = 0;
        int manufacturer = -1;
    };
    using Candidates = std::vector<Candidate>;
    struct Span
    {
        const Candidate* begin = nullptr;
        const Candidate* end = nullptr;
    };

    ReferenceIndex() = default;
    static ReferenceIndex build(const ReferenceSet& reference);

    const Manufacturer& manufacturer(int index) const { return m_manufacturers[index]; }
    const Class& classAt(int classIndex) const { return m_classes[classIndex]; }
    const Code& codeAt(int codeIndex) const { return m_codes[codeIndex]; }
    const CompiledRecords& records() const { return m_records; }

    // The distinct masks of the hashed key classes; slot i of lookup() refers to firstMasks()[i].
    const std::vector<qint32>& firstMasks() const { return m_firstMasks; }

    // The manufacturers whose key class (mask firstMasks()[slot]) has the code matchChars, by ascending rank;
    // empty if none.
    Span lookup(int slot, QStringView matchChars, bool sortByName) const;

    // The manufacturers that must be walked whatever the VIN, by ascending rank.
    Span alwaysCandidates(bool sortByName) const
    {
        const Candidates& list = m_always[sortByName ? 1 : 0];
        return Span{list.data(), list.data() + list.size()};
    }

    // A quick refusal for a manufacturer walked whatever the VIN. Every class up to the one that completes
    // positions 1 to 3 must fit; when the codes of one of them all begin with characters that are no '*', that
    // class fits only a MatchChars beginning as one of those codes does. So neither a detailed make's thousands of
    // codes nor the check-digit and year classes before a six-character identifier are walked for every other
    // maker's VIN. beginningMask(m) is that class's mask to gather MatchChars for, 0 when there is none; mayFit()
    // is false only when the class surely does not fit.
    qint32 beginningMask(int manufacturer) const { return m_beginnings[manufacturer].mask; }
    bool mayFit(int manufacturer, QStringView matchChars) const;

    // Finding the code that fits in a class of many codes without walking them all. With every cell holding one
    // character, MatchChars is exactly as long as the class's mask has positions, so a code fits by equality
    // only when its text is MatchChars, and a pattern only when its characters outside its '*' within that length
    // are MatchChars's: both are found by hashing. Each pass of MatchCodes takes the first code in order that
    // fits, and so does the lookup: firstFitting() gives that code's index within the class, or noCode, for pass
    // 0 (equality) or the patterns with 1 or 2 wildcards. The special words are where pass one may stop before: the
    // first "ZHECK" always fits, the first "YEAR" when MatchChars reads as a model year.
    static constexpr int noCode = std::numeric_limits<int>::max();
    static constexpr int manyCodes = 32; // classes with fewer codes are walked
    struct ClassLookup
    {
        int length = 0; // MatchChars's, every cell filled
        int firstCheckDigit = noCode;
        int firstModelYear = noCode;
    };
    const ClassLookup* classLookup(const Class& cls) const
    {
        return cls.lookup < 0 ? nullptr : &m_classLookups[size_t(cls.lookup)].answers;
    }
    int firstFitting(const Class& cls, int pass, QStringView matchChars) const;

    // The candidate search narrowed by a VIN's first two characters. When all 17 cells hold one character, a slot
    // whose mask takes position 1 can answer only if one of its codes begins as the VIN does, and a manufacturer
    // walked whatever the VIN can pass mayFit() only if one of its beginnings does: so most VINs need two or three
    // lookups instead of one per slot, and look at none of the detailed makes but their own. A shortlist holds
    // the slots to look up and the manufacturers to walk (by ascending rank), each as two lists: those for the
    // VIN's beginning and those that any VIN may need.
    struct Shortlist
    {
        std::span<const int> slotLists[2];
        Span always[2];
    };
    // False when the first two characters are outside '0'..'Z'; then every slot and every manufacturer walked
    // whatever the VIN is to be tried.
    bool shortlist(QChar first, QChar second, bool sortByName, Shortlist& list) const;

private:
    // One place of the hash table, one cache line long: a lookup touches nothing else when a single manufacturer
    // has the code, which is the rule for identifiers.
    struct alignas(64) Entry
    {
        quint32 hash = 0;
        qint32 slot = -1;    // -1: free place
        Candidate single[2]; // the first manufacturer with this code, in each order
        qint32 several = -1; // index into m_several when more than one manufacturer has the code
        quint8 length = 0;
        char16_t key[maxKeyLength] = {};

        bool matches(quint32 h, int s, QStringView code) const;
    };
    struct Several
    {
        Candidates ranks[2];
    };
    // FNV-1a over the text (at most maxKeyLength units) from `seed`, a '*' standing at the positions in `stars`,
    // then mixed.
    static quint32 mixedHash(quint32 seed, const char16_t* text, int length, quint32 stars);
    static quint32 hashOf(int slot, QStringView code);
    Entry& place(int slot, QStringView code);
    void add(Entry& entry, Candidate byKod, Candidate byName);

    std::vector<Manufacturer> m_manufacturers;
    std::vector<Class> m_classes;
    std::vector<Code> m_codes;
    CompiledRecords m_records;
    std::vector<qint32> m_firstMasks;
    std::vector<Entry> m_table; // open addressing, a power of two long
    // One bit for each hash's filter position, set for every code in the table: a lookup of a code that is not
    // there (for most VINs, in most slots) is answered from these few hundred kilobytes, which stay in the cache,
    // without reading a place of the table's megabytes.
    std::vector<quint64> m_filter;
    int m_filterShift = 32;
    size_t filterBit(quint32 hash) const { return size_t((hash * 0x9E3779B1u) >> m_filterShift); }
    std::vector<Several> m_several;
    Candidates m_always[2];
    struct Beginnings
    {
        qint32 mask = 0;
        int length = 0;                   // characters each code begins with before its first '*'
        std::vector<std::u16string> keys; // those beginnings, sorted, each once
    };
    std::vector<Beginnings> m_beginnings; // by manufacturer

    struct ClassLookupData
    {
        ClassLookup answers;
        std::vector<quint32> shapes[3]; // by pass (0: equality): the '*' positions of its codes within length
        struct Place
        {
            quint32 hash = 0;
            quint32 shape = 0;
            qint32 code = -1; // within the class; -1: free place
            quint8 pass = 0;
        };
        std::vector<Place> places; // open addressing, a power of two long
    };
    static quint32 lookupHash(int pass, quint32 shape, const char16_t* text, int length);
    void buildClassLookups();
    std::vector<ClassLookupData> m_classLookups;

    static constexpr char16_t lowestFirst = u'0';
    static constexpr int beginningWidth = u'Z' - u'0' + 1;
    struct Bucket
    {
        int firstSlot = 0; // into m_bucketSlots
        int slotCount = 0;
        int firstAlways = 0; // into both lists of m_bucketAlways
        int alwaysCount = 0;
    };
    void buildShortlists();
    std::vector<Bucket> m_buckets; // beginningWidth * beginningWidth, by the first two characters
    std::vector<int> m_bucketSlots;
    Candidates m_bucketAlways[2];
    std::vector<int> m_everywhereSlots; // slots whose mask does not take position 1
    Candidates m_everywhereAlways[2];   // walked whatever the VIN's first two characters
};

} // namespace karolix
