// How each record a command body returns answers the call: in the reply
// form its writer gives, so that a body returns the record itself (or a
// list of them, or none) and `to_reply` writes it.
#pragma once

#include "ovra/about_info.h"
#include "ovra/command_args.h"
#include "ovra/reply_records.h"

namespace ovra {

Reply reply_value(const PresentationInfo& v);
Reply reply_value(const SlideInfo& v);
Reply reply_value(const SlideRawInfo& v);
Reply reply_value(const OriginSave& v);
Reply reply_value(const DeckFields& v);
Reply reply_value(const SlideSize& v);
Reply reply_value(const Comment& v);
Reply reply_value(const RecentEntry& v);
Reply reply_value(const UserTemplate& v);
Reply reply_value(const AboutInfo& v);

}  // namespace ovra
