// Resource ids of the carried data; shared by the resource script and the code.
#pragma once
#define TVL_PAYLOAD_INDEX 200
#define TVL_PAYLOAD_ICON 201
#define TVL_PAYLOAD_PYTHON 202
#define TVL_PAYLOAD_FIRST_FILE 210
