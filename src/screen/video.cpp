#include "screen/video.h"

VideoState video_state;
