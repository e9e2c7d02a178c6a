#pragma once

// What a post of status type T carries. Each status header specialises this beside its enum, so a
// file that can name a code also sees the channel's types, and a status type without one does not
// compile:
//   template <>
//   struct StatusChannel<ShopStatus> : ChannelTypes<FloorInfoBase*, ShopEvent> {};
template <typename T>
struct StatusChannel;

// Sender: the posting model, typed, which an observer may filter on. Payload: one struct or enum
// for every code of the type, passed by reference for the length of the post.
template <typename SenderType, typename PayloadType>
struct ChannelTypes {
    using Sender = SenderType;
    using Payload = PayloadType;
};

// The payload of a status type whose codes carry nothing but the code and the sender.
struct NoPayload {};
