// Device stand-in bus driver: the function driver of one root device whose
// children are the stand-in devices' faces, plugged and unplugged on command
// as a USB hub adds and removes a device's functions:
// - the audio face (first hardware ID USB\VID_1D6F&PID_72A4&REV_0100&MI_00),
//   a device that needs no driver, which the device search looks for among
//   the present devices;
// - the vendor HID interface (USB\VID_1D6F&PID_72A4&REV_0100&MI_03), which
//   KestinBus.inf gives the HID minidriver (KestinHid.sys).
// The bus's own device "\\.\KestinBus" takes the commands
// (KestinBusCommand.h). A plug or unplug tells the plug-and-play manager that
// the bus's children changed; it asks for them again on a thread of its own,
// starts the new ones and removes the ones gone, and a query tells when it
// has (a command does not wait for it: Wine takes the requests to the devices
// of this process on one thread, which the manager's work may need). Every plug gives its children instance IDs never used before.
// A hold keeps the manager from being told of the changes until its release,
// so that a test can drop a child the manager has not seen yet.
// The faces plugged are kept in the driver's service key, so the devices are
// there again at the next start.
#include <ntddk.h>

#include "standins/kestin-device/DeviceKeys.h"
#include "standins/kestin-device/KestinBusCommand.h"

#define BUS_DEVICE_NAME L"\\Device\\KestinBus"
#define BUS_LINK_NAME L"\\DosDevices\\KestinBus"
#define POOL_TAG 0x5342534Bu  // "KSBS"

enum { kFaceAudio = 0, kFaceHid = 1, kFaceCount = 2 };

// What each device extension starts with.
typedef struct {
  BOOLEAN isBus;
} Common;

// A face of a device: a child of the bus.
typedef struct {
  Common common;
  int face;
  ULONG serial;       // its instance ID
  BOOLEAN reported;   // still among the bus's children (under g_lock)
  BOOLEAN known;      // handed to the plug-and-play manager as a child (under g_lock)
  BOOLEAN awaited;    // a command waits for its start or removal (under g_lock)
  UNICODE_STRING audioInterface;  // the audio face's, once registered
} Child;

// The bus's own device.
typedef struct {
  Common common;
  PDEVICE_OBJECT pdo;
  PDEVICE_OBJECT lower;
  BOOLEAN linked;
  PDEVICE_OBJECT children[KESTIN_BUS_DEVICES][kFaceCount];  // under g_lock
} Bus;

// What the service key keeps of the devices: their faces' serials (0 none).
typedef struct {
  ULONG nextSerial;
  ULONG serials[KESTIN_BUS_DEVICES][kFaceCount];
} Plugged;

// The children of the bus, g_plugged, g_awaited and g_held. Held only around
// plain memory work: making and deleting devices and the registry need the
// lowest interrupt level, which a fast mutex raises.
static FAST_MUTEX g_lock;
// One change at a time, from the change to telling the manager: a
// synchronization event, set while no change runs (waiting on it keeps the
// interrupt level as it is).
static KEVENT g_command;
static Plugged g_plugged;
// Children whose start (new ones) or removal (gone ones) is still to come.
static LONG g_awaited;
// The manager is not told of changes until the hold's release; g_untold when
// a change came meanwhile.
static BOOLEAN g_held;
static BOOLEAN g_untold;

static void DeletePhantomKeys(const Plugged* plugged);

static void BeginChange(void) { KeWaitForSingleObject(&g_command, Executive, KernelMode, FALSE, NULL); }
static void EndChange(void) { KeSetEvent(&g_command, IO_NO_INCREMENT, FALSE); }

// Notes that the child's start or removal came (under g_lock).
static void Settled(Child* child) {
  if (!child->awaited) return;
  child->awaited = FALSE;
  --g_awaited;
}

static void Await(Child* child) {
  child->awaited = TRUE;
  ++g_awaited;
}
static WCHAR g_serviceKey[256];

static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS OpenServiceKey(HANDLE* key) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  RtlInitUnicodeString(&name, g_serviceKey);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  return ZwOpenKey(key, KEY_READ | KEY_WRITE, &attributes);
}

#define PLUGGED_VALUE L"Plugged"

// With no devices kept (a bus installed anew), the instance IDs start from
// the clock, 256 a second: Wine does not start a device again under an
// instance ID that a device removed before had (its HID class driver's own
// device key stays), not even in a later Wine start.
static void LoadPlugged(Plugged* plugged) {
  HANDLE key;
  RtlZeroMemory(plugged, sizeof *plugged);
  LARGE_INTEGER now;
  KeQuerySystemTime(&now);
  plugged->nextSerial = (ULONG)((now.QuadPart / 10000000) << 8);
  if (!NT_SUCCESS(OpenServiceKey(&key))) return;
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, PLUGGED_VALUE);
  UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(Plugged)];
  ULONG length = 0;
  KEY_VALUE_PARTIAL_INFORMATION* info = (KEY_VALUE_PARTIAL_INFORMATION*)buffer;
  if (NT_SUCCESS(ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, sizeof buffer, &length)) &&
      info->Type == REG_BINARY && info->DataLength == sizeof(Plugged)) {
    RtlCopyMemory(plugged, info->Data, sizeof *plugged);
  }
  ZwClose(key);
}

static void SavePlugged(const Plugged* plugged) {
  HANDLE key;
  if (!NT_SUCCESS(OpenServiceKey(&key))) return;
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, PLUGGED_VALUE);
  ZwSetValueKey(key, &value, 0, REG_BINARY, (PVOID)plugged, sizeof *plugged);
  ZwClose(key);
}

// A child of the bus for the face, with its serial; NULL when none could be made.
static PDEVICE_OBJECT MakeChild(PDRIVER_OBJECT driver, int face, ULONG serial) {
  PDEVICE_OBJECT pdo = NULL;
  if (!NT_SUCCESS(IoCreateDevice(driver, sizeof(Child), NULL, FILE_DEVICE_UNKNOWN, FILE_AUTOGENERATED_DEVICE_NAME,
                                 FALSE, &pdo))) {
    return NULL;
  }
  Child* child = (Child*)pdo->DeviceExtension;
  RtlZeroMemory(child, sizeof *child);
  child->face = face;
  child->serial = serial;
  child->reported = TRUE;
  pdo->Flags &= ~DO_DEVICE_INITIALIZING;
  return pdo;
}

static BOOLEAN Outdated(PDEVICE_OBJECT present, ULONG serial) {
  return present != NULL && (serial == 0 || ((Child*)present->DeviceExtension)->serial != serial);
}

// Makes the children the kept faces name and have none yet, and drops the
// ones they no longer name (the caller holds g_command, not g_lock). A child
// dropped before the manager was handed it never gets its removal: it goes
// here. The devices are made and deleted outside g_lock.
static void FollowPlugged(Bus* bus, PDRIVER_OBJECT driver) {
  PDEVICE_OBJECT made[KESTIN_BUS_DEVICES][kFaceCount];
  PDEVICE_OBJECT unseen[KESTIN_BUS_DEVICES * kFaceCount];
  int unseenCount = 0;
  ULONG serials[KESTIN_BUS_DEVICES][kFaceCount];
  BOOLEAN wanted[KESTIN_BUS_DEVICES][kFaceCount];
  ExAcquireFastMutex(&g_lock);
  RtlCopyMemory(serials, g_plugged.serials, sizeof serials);
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) {
      PDEVICE_OBJECT present = bus->children[d][f];
      wanted[d][f] = serials[d][f] != 0 && (present == NULL || Outdated(present, serials[d][f]));
    }
  }
  ExReleaseFastMutex(&g_lock);
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) made[d][f] = wanted[d][f] ? MakeChild(driver, f, serials[d][f]) : NULL;
  }
  ExAcquireFastMutex(&g_lock);
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) {
      PDEVICE_OBJECT present = bus->children[d][f];
      if (Outdated(present, serials[d][f])) {
        Child* gone = (Child*)present->DeviceExtension;
        gone->reported = FALSE;
        if (!gone->known) {
          Settled(gone);
          unseen[unseenCount++] = present;
        } else if (!gone->awaited) {
          Await(gone);
        }
        bus->children[d][f] = NULL;
      }
      if (made[d][f] != NULL) {
        bus->children[d][f] = made[d][f];
        Await((Child*)made[d][f]->DeviceExtension);
      }
    }
  }
  ExReleaseFastMutex(&g_lock);
  for (int i = 0; i < unseenCount; ++i) IoDeleteDevice(unseen[i]);
}

static ULONG NextSerial(void) {
  if (++g_plugged.nextSerial == 0) g_plugged.nextSerial = 1;
  return g_plugged.nextSerial;
}

// Changes the kept faces as the command asks (under g_lock); FALSE when the
// bus has no room for one more device.
static BOOLEAN Apply(const struct KestinBusCommand* command) {
  const BOOLEAN audio = (command->faces & KESTIN_BUS_AUDIO) != 0;
  const BOOLEAN hid = (command->faces & KESTIN_BUS_HID) != 0;
  if (command->op == kBusUnplug) {
    for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
      if (audio) g_plugged.serials[d][kFaceAudio] = 0;
      if (hid) g_plugged.serials[d][kFaceHid] = 0;
    }
    return TRUE;
  }
  if (!audio && hid) {
    for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
      if (g_plugged.serials[d][kFaceAudio] != 0 && g_plugged.serials[d][kFaceHid] == 0) {
        g_plugged.serials[d][kFaceHid] = NextSerial();
        return TRUE;
      }
    }
  }
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    if (g_plugged.serials[d][kFaceAudio] != 0 || g_plugged.serials[d][kFaceHid] != 0) continue;
    if (audio) g_plugged.serials[d][kFaceAudio] = NextSerial();
    if (hid) g_plugged.serials[d][kFaceHid] = NextSerial();
    return TRUE;
  }
  return FALSE;
}

static void StateOf(struct KestinBusState* state) {
  state->settled = g_awaited == 0;
  state->held = g_held;
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    state->faces[d] = (g_plugged.serials[d][kFaceAudio] != 0 ? KESTIN_BUS_AUDIO : 0) |
                      (g_plugged.serials[d][kFaceHid] != 0 ? KESTIN_BUS_HID : 0);
  }
}

static NTSTATUS Command(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  Bus* bus = (Bus*)device->DeviceExtension;
  if (stack->Parameters.DeviceIoControl.IoControlCode != KESTIN_BUS_IOCTL ||
      stack->Parameters.DeviceIoControl.InputBufferLength != sizeof(struct KestinBusCommand) ||
      stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(struct KestinBusState)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  struct KestinBusCommand command;
  RtlCopyMemory(&command, irp->AssociatedIrp.SystemBuffer, sizeof command);
  const BOOLEAN change = command.op == kBusPlug || command.op == kBusUnplug;
  const BOOLEAN other = command.op == kBusQuery || command.op == kBusHold || command.op == kBusRelease;
  if (change ? command.faces == 0 || (command.faces & ~(KESTIN_BUS_AUDIO | KESTIN_BUS_HID)) != 0
             : !other || command.faces != 0) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  BeginChange();
  ExAcquireFastMutex(&g_lock);
  const BOOLEAN applied = !change || Apply(&command);
  Plugged plugged = g_plugged;
  ExReleaseFastMutex(&g_lock);
  if (applied && change) {
    SavePlugged(&plugged);
    FollowPlugged(bus, device->DriverObject);
  }
  ExAcquireFastMutex(&g_lock);
  BOOLEAN tell = FALSE;
  if (applied && change) {
    tell = !g_held;
    g_untold = g_held;
  } else if (command.op == kBusHold) {
    g_held = TRUE;
  } else if (command.op == kBusRelease) {
    tell = g_untold;
    g_held = g_untold = FALSE;
  }
  struct KestinBusState state;
  StateOf(&state);
  ExReleaseFastMutex(&g_lock);
  if (tell) IoInvalidateDeviceRelations(bus->pdo, BusRelations);
  EndChange();
  if (!applied) return Complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &state, sizeof state);
  return Complete(irp, STATUS_SUCCESS, sizeof state);
}

// The bus's children as the plug-and-play manager asks for them.
static NTSTATUS Relations(Bus* bus, PIRP irp) {
  ExAcquireFastMutex(&g_lock);
  ULONG count = 0;
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) count += bus->children[d][f] != NULL;
  }
  DEVICE_RELATIONS* relations =
      ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS) + count * sizeof(PDEVICE_OBJECT), POOL_TAG);
  if (relations == NULL) {
    ExReleaseFastMutex(&g_lock);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  relations->Count = 0;
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) {
      PDEVICE_OBJECT child = bus->children[d][f];
      if (child == NULL) continue;
      ObReferenceObject(child);
      ((Child*)child->DeviceExtension)->known = TRUE;
      relations->Objects[relations->Count++] = child;
    }
  }
  ExReleaseFastMutex(&g_lock);
  irp->IoStatus.Information = (ULONG_PTR)relations;
  return STATUS_SUCCESS;
}

static NTSTATUS PassDown(Bus* bus, PIRP irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(bus->lower, irp);
}

static NTSTATUS BusPnp(PDEVICE_OBJECT device, PIRP irp) {
  Bus* bus = (Bus*)device->DeviceExtension;
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      NTSTATUS status = PassDown(bus, irp);
      // The devices plugged when Wine last ran are there again.
      BeginChange();
      Plugged plugged;
      LoadPlugged(&plugged);
      DeletePhantomKeys(&plugged);
      ExAcquireFastMutex(&g_lock);
      g_plugged = plugged;
      ExReleaseFastMutex(&g_lock);
      FollowPlugged(bus, device->DriverObject);
      IoInvalidateDeviceRelations(bus->pdo, BusRelations);
      EndChange();
      return status;
    }
    case IRP_MN_QUERY_DEVICE_RELATIONS:
      if (stack->Parameters.QueryDeviceRelations.Type == BusRelations) {
        NTSTATUS status = Relations(bus, irp);
        if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
        irp->IoStatus.Status = STATUS_SUCCESS;
      }
      return PassDown(bus, irp);
    case IRP_MN_REMOVE_DEVICE: {
      irp->IoStatus.Status = STATUS_SUCCESS;
      NTSTATUS status = PassDown(bus, irp);
      PDEVICE_OBJECT children[KESTIN_BUS_DEVICES][kFaceCount];
      ExAcquireFastMutex(&g_lock);
      RtlCopyMemory(children, bus->children, sizeof children);
      RtlZeroMemory(bus->children, sizeof bus->children);
      ExReleaseFastMutex(&g_lock);
      for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
        for (int f = 0; f < kFaceCount; ++f) {
          if (children[d][f] != NULL) IoDeleteDevice(children[d][f]);
        }
      }
      if (bus->linked) {
        UNICODE_STRING link;
        RtlInitUnicodeString(&link, BUS_LINK_NAME);
        IoDeleteSymbolicLink(&link);
      }
      IoDetachDevice(bus->lower);
      IoDeleteDevice(device);
      return status;
    }
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
      irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(bus, irp);
    default:
      return PassDown(bus, irp);
  }
}

// A multi-string of the face's IDs into pool memory for the manager: the
// hardware IDs, or (first only) the device ID.
static NTSTATUS FaceIds(int face, BOOLEAN deviceIdOnly, PIRP irp) {
  static const WCHAR audioIds[] = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00\0USB\\VID_1D6F&PID_72A4&MI_00\0";
  static const WCHAR hidIds[] = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_03\0USB\\VID_1D6F&PID_72A4&MI_03\0";
  const WCHAR* ids = face == kFaceAudio ? audioIds : hidIds;
  // The device ID is the second (shorter) ID; the hardware IDs both, ended by
  // a second null.
  const WCHAR* from = ids;
  SIZE_T chars = sizeof audioIds / sizeof(WCHAR);
  if (deviceIdOnly) {
    while (*from != 0) ++from;
    ++from;
    chars = 0;
    while (from[chars] != 0) ++chars;
    ++chars;
  }
  WCHAR* text = ExAllocatePoolWithTag(PagedPool, chars * sizeof(WCHAR), POOL_TAG);
  if (text == NULL) return STATUS_INSUFFICIENT_RESOURCES;
  RtlCopyMemory(text, from, chars * sizeof(WCHAR));
  irp->IoStatus.Information = (ULONG_PTR)text;
  return STATUS_SUCCESS;
}

static NTSTATUS InstanceId(const Child* child, PIRP irp) {
  WCHAR* text = ExAllocatePoolWithTag(PagedPool, 9 * sizeof(WCHAR), POOL_TAG);
  if (text == NULL) return STATUS_INSUFFICIENT_RESOURCES;
  for (int i = 0; i < 8; ++i) text[i] = L"0123456789ABCDEF"[(child->serial >> (28 - 4 * i)) & 0xF];
  text[8] = 0;
  irp->IoStatus.Information = (ULONG_PTR)text;
  return STATUS_SUCCESS;
}

// KSCATEGORY_AUDIO
static const GUID kAudioCategory = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// The device key of the face with the serial.
static void FaceKeyPath(int face, ULONG serial, WCHAR path[128]) {
  static const WCHAR head[] = KESTIN_ENUM_KEY L"USB\\VID_1D6F&PID_72A4&MI_0?\\";
  SIZE_T at = 0;
  for (const WCHAR* from = head; *from != 0; ++from) path[at++] = *from;
  path[at - 2] = face == kFaceAudio ? L'0' : L'3';
  for (int i = 0; i < 8; ++i) path[at + i] = L"0123456789ABCDEF"[(serial >> (28 - 4 * i)) & 0xF];
  path[at + 8] = 0;
}

static void DeleteDeviceKey(const Child* child) {
  WCHAR path[128];
  FaceKeyPath(child->face, child->serial, path);
  KestinDeleteKeyTree(NULL, path, 0);
}

// At a start, before the kept faces are made again: their device keys that
// an earlier session left half made (the HID minidriver deletes such a key
// of the HID class driver's device on a HID face).
static void DeletePhantomKeys(const Plugged* plugged) {
  for (int d = 0; d < KESTIN_BUS_DEVICES; ++d) {
    for (int f = 0; f < kFaceCount; ++f) {
      const ULONG serial = plugged->serials[d][f];
      if (serial == 0) continue;
      WCHAR path[128];
      FaceKeyPath(f, serial, path);
      KestinDeletePhantomKey(path);
    }
  }
}

static NTSTATUS ChildPnp(PDEVICE_OBJECT device, PIRP irp) {
  Child* child = (Child*)device->DeviceExtension;
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  NTSTATUS status = irp->IoStatus.Status;
  switch (stack->MinorFunction) {
    case IRP_MN_QUERY_ID:
      switch (stack->Parameters.QueryId.IdType) {
        case BusQueryDeviceID:
          status = FaceIds(child->face, TRUE, irp);
          break;
        case BusQueryHardwareIDs:
          status = FaceIds(child->face, FALSE, irp);
          break;
        case BusQueryInstanceID:
          status = InstanceId(child, irp);
          break;
        case BusQueryCompatibleIDs: {
          // None (Wine's manager wants the empty list, not a refusal).
          WCHAR* none = ExAllocatePoolWithTag(PagedPool, 2 * sizeof(WCHAR), POOL_TAG);
          if (none == NULL) {
            status = STATUS_INSUFFICIENT_RESOURCES;
            break;
          }
          none[0] = none[1] = 0;
          irp->IoStatus.Information = (ULONG_PTR)none;
          status = STATUS_SUCCESS;
          break;
        }
        default:
          break;
      }
      break;
    case IRP_MN_QUERY_CAPABILITIES: {
      DEVICE_CAPABILITIES* caps = stack->Parameters.DeviceCapabilities.Capabilities;
      caps->Removable = TRUE;
      caps->SurpriseRemovalOK = TRUE;
      caps->UniqueID = FALSE;
      // The audio face runs without a driver of its own.
      caps->RawDeviceOK = child->face == kFaceAudio;
      status = STATUS_SUCCESS;
      break;
    }
    case IRP_MN_QUERY_DEVICE_RELATIONS:
      if (stack->Parameters.QueryDeviceRelations.Type == TargetDeviceRelation) {
        DEVICE_RELATIONS* relations = ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS), POOL_TAG);
        if (relations == NULL) {
          status = STATUS_INSUFFICIENT_RESOURCES;
          break;
        }
        ObReferenceObject(device);
        relations->Count = 1;
        relations->Objects[0] = device;
        irp->IoStatus.Information = (ULONG_PTR)relations;
        status = STATUS_SUCCESS;
      }
      break;
    case IRP_MN_START_DEVICE:
      // The audio face shows its audio interface, as the device's audio
      // function does.
      if (child->face == kFaceAudio && child->audioInterface.Buffer == NULL &&
          NT_SUCCESS(IoRegisterDeviceInterface(device, &kAudioCategory, NULL, &child->audioInterface))) {
        IoSetDeviceInterfaceState(&child->audioInterface, TRUE);
      }
      ExAcquireFastMutex(&g_lock);
      Settled(child);
      ExReleaseFastMutex(&g_lock);
      status = STATUS_SUCCESS;
      break;
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
      status = STATUS_SUCCESS;
      break;
    case IRP_MN_REMOVE_DEVICE: {
      if (child->audioInterface.Buffer != NULL) {
        IoSetDeviceInterfaceState(&child->audioInterface, FALSE);
        RtlFreeUnicodeString(&child->audioInterface);
        child->audioInterface.Buffer = NULL;
      }
      // A child no longer reported goes, and with it its device key (the
      // device lists show every device that has one); one still reported
      // stays until the bus goes or it is unplugged.
      ExAcquireFastMutex(&g_lock);
      const BOOLEAN gone = !child->reported;
      ExReleaseFastMutex(&g_lock);
      if (gone) DeleteDeviceKey(child);
      Complete(irp, STATUS_SUCCESS, 0);
      ExAcquireFastMutex(&g_lock);
      Settled(child);
      ExReleaseFastMutex(&g_lock);
      if (gone) IoDeleteDevice(device);
      return STATUS_SUCCESS;
    }
    default:
      break;
  }
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS NTAPI Pnp(PDEVICE_OBJECT device, PIRP irp) {
  return ((Common*)device->DeviceExtension)->isBus ? BusPnp(device, irp) : ChildPnp(device, irp);
}

static NTSTATUS NTAPI Power(PDEVICE_OBJECT device, PIRP irp) {
  PoStartNextPowerIrp(irp);
  if (((Common*)device->DeviceExtension)->isBus) {
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(((Bus*)device->DeviceExtension)->lower, irp);
  }
  return Complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI Other(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  if (!((Common*)device->DeviceExtension)->isBus) return Complete(irp, irp->IoStatus.Status, irp->IoStatus.Information);
  switch (stack->MajorFunction) {
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
      return Complete(irp, STATUS_SUCCESS, 0);
    case IRP_MJ_DEVICE_CONTROL:
      return Command(device, irp);
    default:
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

static NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  UNICODE_STRING name;
  UNICODE_STRING link;
  RtlInitUnicodeString(&name, BUS_DEVICE_NAME);
  RtlInitUnicodeString(&link, BUS_LINK_NAME);
  PDEVICE_OBJECT fdo = NULL;
  NTSTATUS status = IoCreateDevice(driver, sizeof(Bus), &name, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &fdo);
  if (!NT_SUCCESS(status)) return status;
  Bus* bus = (Bus*)fdo->DeviceExtension;
  RtlZeroMemory(bus, sizeof *bus);
  bus->common.isBus = TRUE;
  bus->pdo = pdo;
  bus->lower = IoAttachDeviceToDeviceStack(fdo, pdo);
  if (bus->lower == NULL) {
    IoDeleteDevice(fdo);
    return STATUS_NO_SUCH_DEVICE;
  }
  bus->linked = NT_SUCCESS(IoCreateSymbolicLink(&link, &name));
  fdo->Flags |= DO_BUFFERED_IO;
  fdo->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

static VOID NTAPI Unload(PDRIVER_OBJECT driver) { (void)driver; }

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  ExInitializeFastMutex(&g_lock);
  KeInitializeEvent(&g_command, SynchronizationEvent, TRUE);
  const USHORT chars = registryPath->Length / sizeof(WCHAR);
  if (chars >= sizeof g_serviceKey / sizeof(WCHAR)) return STATUS_INVALID_PARAMETER;
  RtlCopyMemory(g_serviceKey, registryPath->Buffer, registryPath->Length);
  g_serviceKey[chars] = 0;
  for (int i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) driver->MajorFunction[i] = Other;
  driver->MajorFunction[IRP_MJ_PNP] = Pnp;
  driver->MajorFunction[IRP_MJ_POWER] = Power;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
