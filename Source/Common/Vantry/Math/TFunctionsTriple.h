#pragma once

#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <memory>

namespace Vantry::Math {

// Three function members that share one owned flag (1 = owned): owned members are deleted
// with the holder or when exchanged. Members held without ownership are never changed or
// deleted. The state of the combinations and of the conditionals. Shareable, a sharing copy
// holds the same owned members (the last holder deletes them); owned members are never
// changed while shared: a read gives the holder members of its own first.
template <class I1, class I2, class I3, bool kShareable = false>
class TFunctionsTriple
{
public:
    // Selects the sharing copy.
    struct SShareOwned
    {
    };

    TFunctionsTriple(const I1* pFirst, const I2* pSecond, const I3* pThird, int owned)
        : m_pFirst(pFirst), m_pSecond(pSecond), m_pThird(pThird), m_owned(owned ? 1 : 0)
    {
        if (m_owned == 1)
            Adopt();
    }

    // Clones of the other's members, owned.
    TFunctionsTriple(const TFunctionsTriple& other)
        : m_pFirst(other.m_pFirst), m_pSecond(other.m_pSecond), m_pThird(other.m_pThird), m_owned(other.m_owned)
    {
        MakeOwnClones();
    }

    // Owned members are shared with the other; borrowed ones are cloned (the copy owns the
    // clones), as their owner may change them.
    TFunctionsTriple(const TFunctionsTriple& other, SShareOwned)
        requires kShareable
        : m_pFirst(other.m_pFirst), m_pSecond(other.m_pSecond), m_pThird(other.m_pThird), m_owned(1),
          m_pOwner(other.m_pOwner)
    {
        if (other.m_owned != 1)
            MakeOwnClones();
    }

    TFunctionsTriple& operator=(const TFunctionsTriple&) = delete;

    ~TFunctionsTriple() { Release(); }

    const I1& GetFirst() const { return *m_pFirst; }
    const I2& GetSecond() const { return *m_pSecond; }
    const I3& GetThird() const { return *m_pThird; }
    int GetOwned() const { return m_owned; }

    // Exchanges all three members; the old ones are deleted first when they were owned.
    void Set(const I1* pFirst, const I2* pSecond, const I3* pThird, int owned)
    {
        Release();
        m_pFirst = pFirst;
        m_pSecond = pSecond;
        m_pThird = pThird;
        m_owned = owned ? 1 : 0;
        if (m_owned == 1)
            Adopt();
    }

    // Writes each member as a polymorphic child under its name; every write is attempted,
    // true only when all succeeded.
    bool Write(Serialization::IWriteDataStream& stream, const char* name1, const char* name2, const char* name3) const
    {
        bool result = stream.WriteObject(name1, Serialization::CTypeSerializer(m_pFirst));
        result = stream.WriteObject(name2, Serialization::CTypeSerializer(m_pSecond)) && result;
        result = stream.WriteObject(name3, Serialization::CTypeSerializer(m_pThird)) && result;
        return result;
    }

    // Reads the three polymorphic children. Borrowed members are cloned first when the stream
    // is incremental. A member missing, unreadable or stored as null counts as failed: a
    // complete stream puts the default made by its function in its place, an incremental
    // one keeps it. Afterwards the members are owned. True when all three were read, else
    // the stream's IsIncremental.
    template <class D1, class D2, class D3>
    bool Read(Serialization::IReadDataStream& stream, const char* name1, const char* name2, const char* name3,
              D1 makeDefault1, D2 makeDefault2, D3 makeDefault3)
    {
        // Members read in place are this holder's alone.
        if ((m_owned == 0 && stream.IsIncremental()) || (m_owned == 1 && m_pOwner.use_count() > 1))
            MakeOwnClones();
        const I1* pFirst = m_owned ? m_pFirst : nullptr;
        const I2* pSecond = m_owned ? m_pSecond : nullptr;
        const I3* pThird = m_owned ? m_pThird : nullptr;
        bool result = ReadMember(stream, name1, pFirst, makeDefault1);
        result = ReadMember(stream, name2, pSecond, makeDefault2) && result;
        result = ReadMember(stream, name3, pThird, makeDefault3) && result;
        Replace(m_pFirst, pFirst);
        Replace(m_pSecond, pSecond);
        Replace(m_pThird, pThird);
        if (m_owned == 1 && m_pOwner)
            m_pOwner->Hold(m_pFirst, m_pSecond, m_pThird);
        else if (m_owned == 0)
            Adopt();
        m_owned = 1;
        return result || stream.IsIncremental();
    }

private:
    template <class M, class D>
    static bool ReadMember(Serialization::IReadDataStream& stream, const char* name, const M*& pTarget, D makeDefault)
    {
        Serialization::TRuntimeDeSerializer<const M> reader(&pTarget);
        const bool read = stream.ReadObject(name, reader) && pTarget != nullptr;
        if (!read && !stream.IsIncremental())
            pTarget = makeDefault();
        return read;
    }

    // A set target that is another object replaces the member (deleted when owned).
    template <class M>
    void Replace(const M*& pMember, const M* pTarget)
    {
        if (pTarget == nullptr || pTarget == pMember)
            return;
        if (m_owned == 1)
            delete pMember;
        pMember = pTarget;
    }

    // Deletes the owned members with the last holder.
    struct SOwner
    {
        SOwner(const I1* pFirst, const I2* pSecond, const I3* pThird) { Hold(pFirst, pSecond, pThird); }
        SOwner(const SOwner&) = delete;
        SOwner& operator=(const SOwner&) = delete;
        ~SOwner()
        {
            delete m_pFirst;
            delete m_pSecond;
            delete m_pThird;
        }
        void Hold(const I1* pFirst, const I2* pSecond, const I3* pThird)
        {
            m_pFirst = pFirst;
            m_pSecond = pSecond;
            m_pThird = pThird;
        }

        const I1* m_pFirst = nullptr;
        const I2* m_pSecond = nullptr;
        const I3* m_pThird = nullptr;
    };

    // Clones of the present members, owned by this holder alone (what it held is let go by
    // the caller, or by the last sharing holder).
    void MakeOwnClones()
    {
        m_pFirst = m_pFirst->Clone();
        m_pSecond = m_pSecond->Clone();
        m_pThird = m_pThird->Clone();
        m_owned = 1;
        m_pOwner.reset();
        Adopt();
    }

    // Owned members: a shareable holder hands them to a new owner block.
    void Adopt()
    {
        if constexpr (kShareable)
            m_pOwner = std::make_shared<SOwner>(m_pFirst, m_pSecond, m_pThird);
    }

    // Lets go of owned members: a shareable holder leaves them to the last holder.
    void Release()
    {
        if constexpr (kShareable)
            m_pOwner.reset();
        else if (m_owned == 1)
        {
            delete m_pFirst;
            delete m_pSecond;
            delete m_pThird;
        }
    }

    const I1* m_pFirst;
    const I2* m_pSecond;
    const I3* m_pThird;
    int m_owned;
    std::shared_ptr<SOwner> m_pOwner; // shareable: set while the members are owned
};

} // namespace Vantry::Math
