// The Tovrel library: archives, sprites, images, the export jobs and the packers.
#pragma once

#include "tovrel/archive.h"
#include "tovrel/error.h"
#include "tovrel/image.h"
#include "tovrel/job.h"
#include "tovrel/pack.h"
#include "tovrel/sprite.h"
