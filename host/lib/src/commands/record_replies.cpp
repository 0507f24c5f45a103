/*
 * Wraps result records as JSON replies, with one overload per record type so that the compiler
 * picks the matching writer from the argument.
 */
#include "ovra/record_replies.h"

namespace ovra {

Reply reply_value(const PresentationInfo& v) { return Reply::json(write_presentation_info_reply(v)); }
Reply reply_value(const SlideInfo& v) { return Reply::json(write_slide_info_reply(v)); }
Reply reply_value(const SlideRawInfo& v) { return Reply::json(write_slide_raw_info_reply(v)); }
Reply reply_value(const OriginSave& v) { return Reply::json(write_origin_save_reply(v)); }
Reply reply_value(const DeckFields& v) { return Reply::json(write_deck_fields_json(v)); }
Reply reply_value(const SlideSize& v) { return Reply::json(write_slide_size_json(v)); }
Reply reply_value(const Comment& v) { return Reply::json(write_comment_reply(v)); }
Reply reply_value(const RecentEntry& v) { return Reply::json(write_recent_entry_json(v)); }
Reply reply_value(const UserTemplate& v) { return Reply::json(write_user_template_json(v)); }
// Reshaped first by about_info_reply, then sent through another overload. The reshaped type must
// not be AboutInfo, or this would call itself without end.
Reply reply_value(const AboutInfo& v) { return reply_value(about_info_reply(v)); }

}  // namespace ovra
