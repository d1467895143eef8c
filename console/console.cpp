/*
 * Carries out pointer driver requests on the machine's pointer device, chosen by the number in a,
 * and tells the front end, if there is one, after a show or hide.
 */
#include "console/console.hpp"

namespace mz {

Console::PointerRegisters Console::PointerDriver(PointerRegisters in) {
  PointerDevice& p = m_.pointer;
  // Starting from the input leaves registers without a result as they came, also for an unknown
  // request.
  PointerRegisters out = in;
  switch (in.a) {
    case 0:
      out.a = p.Reset() ? -1 : 0;
      break;
    case 1:
      p.Show();
      if (m_.frontEnd) m_.frontEnd->PointerVisibilityChanged(p.Visible());
      break;
    case 2:
      p.Hide();
      if (m_.frontEnd) m_.frontEnd->PointerVisibilityChanged(false);
      break;
    case 3:
      out.b = static_cast<int16_t>(p.TakeRightPresses());
      break;
    case 4: {
      int x = 0, y = 0;
      out.b = static_cast<int16_t>(p.TakeLeftPresses(x, y));
      out.c = static_cast<int16_t>(x);
      out.d = static_cast<int16_t>(y);
      break;
    }
    case 7:
      p.SetHorizontalRange(in.c, in.d);
      break;
    case 8:
      p.SetVerticalRange(in.c, in.d);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace mz
