#pragma once
/* The stand-in bus's commands ("\\.\KestinBus", the bus's own device):
   RootDevice.exe plugs and unplugs the devices' faces through them. Each
   device on the bus is up to two children: its audio face and its vendor HID
   interface. */
#include <stdint.h>

#define KESTIN_BUS_LINK L"\\\\.\\KestinBus"

/* METHOD_BUFFERED, FILE_ANY_ACCESS, device type 0x8000, function 0x810. */
#define KESTIN_BUS_IOCTL 0x80002040u

#define KESTIN_BUS_AUDIO 1u /* the audio face (interface 0) */
#define KESTIN_BUS_HID 2u   /* the vendor HID interface (interface 3) */

/* Devices the bus holds at most. */
#define KESTIN_BUS_DEVICES 4

enum KestinBusOp {
  /* One more device with the faces given; the HID face alone joins the first
     device that has its audio face only, else it is a device of its own. */
  kBusPlug = 1,
  /* The faces given go from every device. */
  kBusUnplug = 2,
  /* Nothing changes (faces 0): the answer tells whether Wine has started and
     removed the children of the commands before. */
  kBusQuery = 3,
  /* The bus goes on changing its children but does not tell Wine (faces 0),
     until a release, which tells it of the changes made meanwhile: a child
     can then come and go before Wine has asked for the bus's children. */
  kBusHold = 4,
  kBusRelease = 5,
};

#pragma pack(push, 1)
struct KestinBusCommand {
  uint32_t op;
  uint32_t faces;
};
/* The answer: the faces of each device after the command (0 a free place),
   whether the children have all been started or removed as the bus
   reports them (1), or some are still waiting for Wine (0), and whether the
   bus holds its changes back from Wine (1). */
struct KestinBusState {
  uint32_t faces[KESTIN_BUS_DEVICES];
  uint32_t settled;
  uint32_t held;
};
#pragma pack(pop)
