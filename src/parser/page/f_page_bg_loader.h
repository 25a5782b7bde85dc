#pragma once

// One background codec interface for pages and the page status.
#include "parser/page/f_page_bg_codecs.h"
