// Collects the items of an answer that the service sends in several
// messages (the friend list in packets, search results and the phone book
// one item per message) until the answer is whole. An answer that would
// grow beyond its limit is broken, and the caller fails it: MAX_COLLECTED_ITEMS
// for lists the service keeps short, the announced total for the friend
// list, which has no limit of its own (an account with more friends than any
// fixed number must still sign in). Lives in the answer readers, on the call
// object's thread.
#pragma once

#include "logiclayer/bytestream.h"
#include "logiclayer/logicconstants.h"

#include <cstddef>

namespace logiclayer {

template <typename ItemArray>
class CAnswerCollector
{
public:
    // Takes the items of one message; false (and nothing taken) when the
    // answer would grow beyond `limit` items.
    bool Take(const ItemArray& part, size_t limit = MAX_COLLECTED_ITEMS)
    {
        if (part.size() > limit || m_Items.size() > limit - part.size())
            return false;
        m_Items.insert(m_Items.end(), part.begin(), part.end());
        ++m_nMessages;
        return true;
    }

    bool Take(const typename ItemArray::value_type& item) { return Take(ItemArray {item}); }

    size_t Items() const { return m_Items.size(); }
    size_t Messages() const { return m_nMessages; }

    // Hands over the whole answer and starts over.
    ItemArray Finish()
    {
        ItemArray whole;
        whole.swap(m_Items);
        Clear();
        return whole;
    }

    // For answers of one item per message, each announcing the total:
    // reads this message's item with `readItem` (a reader of
    // servicerecords). False while more messages are to come; true when the
    // answer is whole, in `whole`, or broken, with the stream failed.
    template <typename ReadItem>
    bool TakeOneOfTotal(CByteStream& body, DWORD dwTotal, ReadItem readItem, ItemArray& whole)
    {
        typename ItemArray::value_type item;
        if (dwTotal > MAX_COLLECTED_ITEMS)
            body.Skip(body.GetRemaining() + 1); // marks the stream failed
        else if (readItem(body, item)) {
            if (!Take(item))
                body.Skip(body.GetRemaining() + 1);
            else if (Items() < dwTotal)
                return false;
            else
                whole = Finish();
        }
        return true;
    }

    void Clear()
    {
        m_Items.RemoveAll();
        m_nMessages = 0;
    }

private:
    ItemArray m_Items;
    size_t m_nMessages = 0;
};

} // namespace logiclayer
