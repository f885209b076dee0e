#pragma once
// A list of command record types, held as a type. Each group header ends with the list of its records that
// outside input may name (`using EffectReadable = RecordList<AddEffectCommand, …>;`, next to the records), and
// ReadableCommands.h joins the groups' lists into the one list that the registry, the fuzzers and the record
// table's test read. So a readable command added to a group is entered in that group's header only.
namespace OrvantaAPI {

template <class... Records>
struct RecordList {};

namespace detail {

template <class... Lists>
struct JoinedRecordLists {
    using type = RecordList<>;
};

template <class... Records>
struct JoinedRecordLists<RecordList<Records...>> {
    using type = RecordList<Records...>;
};

template <class... First, class... Second, class... Rest>
struct JoinedRecordLists<RecordList<First...>, RecordList<Second...>, Rest...>
    : JoinedRecordLists<RecordList<First..., Second...>, Rest...> {};

}  // namespace detail

/// The records of every list in `Lists`, in order.
template <class... Lists>
using JoinRecordLists = typename detail::JoinedRecordLists<Lists...>::type;

}  // namespace OrvantaAPI
