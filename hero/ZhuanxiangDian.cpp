#include "hero/ZhuanxiangDian.h"

// The marker's meaning is all in its tag; the hero holds the rule.
