// Changes the data file does not take: told on the page, in German, with the reason.
#include "app/AppServlet_Internal.h"

namespace AppServlet {

// Reasons without a case of their own, such as unavailable, keep the default text about not
// opening the file. The result is msgNotStored, then the reason, then a period.
std::u16string NotStoredText(RuduzedoObjects::NotStored::Reason reason) {
  using R = RuduzedoObjects::NotStored::Reason;
  std::u16string_view why = u"die Datendatei lässt sich nicht öffnen";
  switch (reason) {
    case R::noSpace:
      why = u"kein Speicherplatz auf dem Datenträger";
      break;
    case R::noPermission:
      why = u"keine Schreibberechtigung für die Datendatei";
      break;
    case R::io:
      why = u"Fehler beim Schreiben auf den Datenträger";
      break;
    case R::tooLarge:
      why =
          u"die Datendatei hätte ihre Höchstgröße überschritten; bitte löschen Sie nicht mehr "
          u"benötigte Kalkulationen";
      break;
    case R::unavailable:
      break;
  }
  return std::u16string(msgNotStored) + std::u16string(why) + u".";
}

namespace detail {

// Only NotStored is caught: it marks the request refused, so callers can skip their own error, and
// puts the reason into the status. Other exceptions pass through.
bool Kept(Rq& r, const std::function<void()>& change) {
  try {
    r.s.om->Change(change);
    return true;
  } catch (const RuduzedoObjects::NotStored& e) {
    r.refused = true;
    Status(r, u"error", NotStoredText(e.reason));
    return false;
  }
}

void Flush(const RuduzedoObjects::OmPtr& om) {
  // Does nothing when the objects have no persistence.
  if (om->pm) om->pm->Flush();
}

}  // namespace detail

}  // namespace AppServlet
