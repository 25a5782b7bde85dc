#pragma once

#include <memory>

#include "action/f_action.h"
#include "model/f_user_info.h"
#include "model/json_types.h"
#include "page/f_page.h"

// Builds a new action on a page from a peer's action object: the typed step first, then the
// author, the id and the state.
class FActionLoader {
 public:
  virtual ~FActionLoader() = default;

  // Empty when the object makes no action on this page; a value of the wrong kind under a strict
  // key is logged with its key and gives nothing as well. Never throws.
  FActionPtr load4Remote(const FPagePtr& page, const Json& map);

  // The author of "a_u_info": none without the key; remote unless it is the local user; marked
  // as a cached message. Throws FormatError for a field of the wrong kind.
  static FUserInfoPtr fetchUserInfoData(const Json& map);

 protected:
  virtual FActionPtr loadChildToAction4Remote(const Json& map, const FPagePtr& page) {
    return loadChildToAction(map, page);
  }
  // Strict reads throw FormatError.
  virtual FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) = 0;
};
