// Device stand-in HID minidriver: the device's vendor HID interface (VID 1D6F,
// PID 72A4, vendor page 0xFF00 usage 1, 65-byte input and output reports with
// no report IDs) on a root device, and the same interface with shorter reports
// on the root devices with the other product IDs of KestinHidLengths.h. Its
// command reports are handed to the device model inside KestinDevice.sys
// through that driver's model device, so the HID interface and the control
// device share one device state; the device's own root device starting and
// going is the device being plugged and unplugged. Without the model driver
// every report fails. Plug-and-play and power requests go down to the root
// device (under Wine its plug-and-play manager answers them); a device with
// no driver below has them answered here.
#include <ntddk.h>
#include <stdint.h>

#include "standins/kestin-device/DeviceKeys.h"
#include "standins/kestin-device/KestinDeviceHook.h"
#include "standins/kestin-device/KestinHidLengths.h"
#include "standins/kestin-device/ModelStatus.h"

#define MODEL_DEVICE_PATH L"\\??\\KestinDeviceModel"

static FAST_MUTEX g_lock;  // guards g_model
static HANDLE g_model;     // the model driver's device, opened on first use

/* Object manager calls (ntifs.h, which does not go with ntddk.h). */
NTSTATUS NTAPI ObReferenceObjectByName(PUNICODE_STRING name, ULONG attributes, PACCESS_STATE accessState,
                                       ACCESS_MASK access, POBJECT_TYPE type, KPROCESSOR_MODE mode, PVOID parseContext,
                                       PVOID* object);
/* Event calls (ntifs.h too). */
NTSTATUS NTAPI ZwCreateEvent(PHANDLE event, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, EVENT_TYPE type,
                             BOOLEAN signaled);
NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE object, BOOLEAN alertable, PLARGE_INTEGER timeout);
NTSTATUS NTAPI ZwSetEvent(HANDLE event, PLONG previousState);
/* The kernel's variable itself: its value is the driver object type (what the
   usual declaration, a pointer to it, gives once dereferenced). */
extern __declspec(dllimport) POBJECT_TYPE IoDriverObjectType;

/* Minidriver interface of the HID class driver (declared here: the kernel
   headers at hand lack it). */
typedef struct {
  ULONG Revision;
  PDRIVER_OBJECT DriverObject;
  PUNICODE_STRING RegistryPath;
  ULONG DeviceExtensionSize;
  BOOLEAN DevicesArePolled;
  UCHAR Reserved[3];
} HidMinidriverRegistration;
/* The class driver's part of a device's extension, in the order the class
   driver lays it out. */
typedef struct {
  PDEVICE_OBJECT PhysicalDeviceObject;
  PDEVICE_OBJECT NextDeviceObject;
  PVOID MiniDeviceExtension;
} HidDeviceExtension;
typedef struct {
  PUCHAR reportBuffer;
  ULONG reportBufferLen;
  UCHAR reportId;
} HidXferPacket;
NTSTATUS NTAPI HidRegisterMinidriver(HidMinidriverRegistration* registration);

#define HID_CODE(id, method) CTL_CODE(FILE_DEVICE_KEYBOARD, (id), (method), FILE_ANY_ACCESS)
#define HID_GET_DEVICE_DESCRIPTOR HID_CODE(0, METHOD_NEITHER)
#define HID_GET_REPORT_DESCRIPTOR HID_CODE(1, METHOD_NEITHER)
#define HID_READ_REPORT HID_CODE(2, METHOD_NEITHER)
#define HID_WRITE_REPORT HID_CODE(3, METHOD_NEITHER)
#define HID_GET_STRING HID_CODE(4, METHOD_NEITHER)
#define HID_GET_DEVICE_ATTRIBUTES HID_CODE(9, METHOD_NEITHER)
#define HID_GET_INPUT_REPORT HID_CODE(104, METHOD_OUT_DIRECT)
#define HID_SET_OUTPUT_REPORT HID_CODE(101, METHOD_IN_DIRECT)

#pragma pack(push, 1)
typedef struct {
  UCHAR bLength, bDescriptorType;
  USHORT bcdHID;
  UCHAR bCountry, bNumDescriptors;
  UCHAR bReportType;
  USHORT wReportLength;
} HidDescriptor;
typedef struct {
  ULONG Size;
  USHORT VendorID, ProductID, VersionNumber;
  USHORT Reserved[11];
} HidAttributesOut;
#pragma pack(pop)

/* The minidriver's part of a device's extension: which of the interfaces it
   is, worked out from its root device's hardware ID when it is added. */
typedef struct {
  struct KestinHidLengths lengths;
} KestinHidDevice;

static KestinHidDevice* Self(PDEVICE_OBJECT device) {
  return (KestinHidDevice*)((HidDeviceExtension*)device->DeviceExtension)->MiniDeviceExtension;
}

/* Vendor page 0xFF00 usage 1: one input and one output report of bytes, no
   report IDs; each count is the report's length without the ID byte (64 for
   the device's own 65-byte reports). */
#define REPORT_DESCRIPTOR_SIZE 27
static void ReportDescriptor(const struct KestinHidLengths* lengths, UCHAR* descriptor) {
  const UCHAR d[REPORT_DESCRIPTOR_SIZE] = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, (UCHAR)(lengths->inputLength - 1), 0x09, 0x01, 0x81, 0x02,
    0x95, (UCHAR)(lengths->outputLength - 1), 0x09, 0x01, 0x91, 0x02,
    0xC0,
  };
  RtlCopyMemory(descriptor, d, sizeof d);
}

/* The product ID in the first hardware ID of the root device ("...PID_xxxx...");
   the device's own when it cannot be read. */
static USHORT ProductIdOf(PDEVICE_OBJECT pdo) {
  WCHAR ids[256];
  ULONG size = 0;
  RtlZeroMemory(ids, sizeof ids);
  if (!NT_SUCCESS(IoGetDeviceProperty(pdo, DevicePropertyHardwareID, sizeof ids - sizeof(WCHAR), ids, &size))) {
    return KESTIN_HID_OWN_PID;
  }
  for (const WCHAR* at = ids; at[0] != 0; ++at) {
    if (at[0] != L'P' || at[1] != L'I' || at[2] != L'D' || at[3] != L'_') continue;
    USHORT pid = 0;
    for (int i = 4; i < 8; ++i) {
      const WCHAR c = at[i];
      const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
      if (digit < 0) return KESTIN_HID_OWN_PID;
      pid = (USHORT)(pid * 16 + digit);
    }
    return pid;
  }
  return KESTIN_HID_OWN_PID;
}

/* The lengths of the interface with the product ID; the device's own for an
   ID not in the table. */
static struct KestinHidLengths LengthsOf(USHORT productId) {
  for (size_t i = 0; i < KESTIN_HID_LENGTHS_COUNT; ++i) {
    if (kKestinHidLengths[i].productId == productId) return kKestinHidLengths[i];
  }
  return kKestinHidLengths[0];
}

static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS OpenModel(void) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  IO_STATUS_BLOCK io;
  RtlInitUnicodeString(&name, MODEL_DEVICE_PATH);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  NTSTATUS status = ZwCreateFile(&g_model, GENERIC_READ | GENERIC_WRITE, &attributes, &io, NULL, FILE_ATTRIBUTE_NORMAL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, NULL, 0);
  if (!NT_SUCCESS(status)) g_model = NULL;
  return status;
}

/* Hands one request to the model driver when Wine runs it in this process
   (both driver services in one load-order group), by a direct call: a report
   then costs one trip between processes, not two. FALSE when that driver does
   not run here; otherwise *status is the model's result, or
   STATUS_NO_SUCH_DEVICE while the model is not (or no longer) running. Never a
   request to the model's device then: one to a device of this process, sent
   from a dispatch routine, would wait for itself. */
static BOOLEAN AskModelHere(struct KestinHidRequest* request, NTSTATUS* status) {
  UNICODE_STRING name;
  PDRIVER_OBJECT driver = NULL;
  RtlInitUnicodeString(&name, KESTIN_MODEL_DRIVER_NAME);
  if (!NT_SUCCESS(ObReferenceObjectByName(&name, OBJ_CASE_INSENSITIVE, NULL, 0, IoDriverObjectType, KernelMode, NULL,
                                          (PVOID*)&driver))) {
    return FALSE;
  }
  *status = STATUS_NO_SUCH_DEVICE;
  for (PDEVICE_OBJECT device = driver->DeviceObject; device != NULL; device = device->NextDevice) {
    struct KestinModelCall* call = (struct KestinModelCall*)device->DeviceExtension;
    if (call != NULL && call->tag == KESTIN_MODEL_CALL_TAG) {
      call->hidRequest(request);
      *status = ModelStatus(request->result);
      break;
    }
  }
  ObDereferenceObject(driver);
  return TRUE;
}

/* Hands one request to the model and fills in its answer: directly when the
   model driver runs in this process, else through the model driver's device,
   opened on first use and once more when a request on the handle fails (the
   driver went and may be back). STATUS_NO_SUCH_DEVICE when the request does
   not reach the model; otherwise the model's own result. */
static NTSTATUS AskModel(struct KestinHidRequest* request) {
  NTSTATUS status = STATUS_NO_SUCH_DEVICE;
  if (AskModelHere(request, &status)) return status;
  ExAcquireFastMutex(&g_lock);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (g_model == NULL && !NT_SUCCESS(OpenModel())) break;
    IO_STATUS_BLOCK io;
    io.Information = 0;
    NTSTATUS sent = ZwDeviceIoControlFile(g_model, NULL, NULL, NULL, &io, KESTIN_MODEL_HID_IOCTL, request,
                                          sizeof *request, request, sizeof *request);
    if (NT_SUCCESS(sent) && io.Information == sizeof *request) {
      status = ModelStatus(request->result);
      break;
    }
    ZwClose(g_model);
    g_model = NULL;
  }
  ExReleaseFastMutex(&g_lock);
  return status;
}

/* The root device started (plugged) or went (unplugged). */
static void TellPlugged(uint32_t plugged) {
  struct KestinHidRequest request;
  RtlZeroMemory(&request, sizeof request);
  request.op = kHidPlugged;
  request.length = plugged;
  AskModel(&request);
}

/* An output report handed to the model, or an input report fetched from it
   (its answer may be shorter than asked for). */
static NTSTATUS TransferReport(PIRP irp, uint32_t op) {
  HidXferPacket* p = (HidXferPacket*)irp->UserBuffer;
  if (p == NULL || p->reportBuffer == NULL || p->reportId != 0 || p->reportBufferLen > KESTIN_HID_REPORT_DATA) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  struct KestinHidRequest request;
  RtlZeroMemory(&request, sizeof request);
  request.op = op;
  /* An output report shorter than the model's own reaches it padded with
     zeros, so that every report sent shows in the model's log. */
  request.length = op == kHidOutputReport ? KESTIN_HID_REPORT_DATA : p->reportBufferLen;
  if (op == kHidOutputReport) RtlCopyMemory(request.data, p->reportBuffer, p->reportBufferLen);
  NTSTATUS status = AskModel(&request);
  if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
  ULONG answered = request.length < p->reportBufferLen ? request.length : p->reportBufferLen;
  if (op == kHidInputReport) RtlCopyMemory(p->reportBuffer, request.data, answered);
  return Complete(irp, STATUS_SUCCESS, answered);
}

static PDEVICE_OBJECT Lower(PDEVICE_OBJECT device) {
  return ((HidDeviceExtension*)device->DeviceExtension)->NextDeviceObject;
}

static NTSTATUS NTAPI InternalControl(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  ULONG outLen = stack->Parameters.DeviceIoControl.OutputBufferLength;
  const KestinHidDevice* self = Self(device);
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case HID_GET_DEVICE_DESCRIPTOR: {
      HidDescriptor d = {sizeof d, 0x21, 0x0111, 0, 1, 0x22, REPORT_DESCRIPTOR_SIZE};
      if (outLen < sizeof d) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      RtlCopyMemory(irp->UserBuffer, &d, sizeof d);
      return Complete(irp, STATUS_SUCCESS, sizeof d);
    }
    case HID_GET_REPORT_DESCRIPTOR:
      if (outLen < REPORT_DESCRIPTOR_SIZE) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      ReportDescriptor(&self->lengths, irp->UserBuffer);
      return Complete(irp, STATUS_SUCCESS, REPORT_DESCRIPTOR_SIZE);
    case HID_GET_DEVICE_ATTRIBUTES: {
      HidAttributesOut a;
      RtlZeroMemory(&a, sizeof a);
      a.Size = sizeof a;
      a.VendorID = 0x1D6F;
      a.ProductID = self->lengths.productId;
      a.VersionNumber = 0x0100;
      if (outLen < sizeof a) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      RtlCopyMemory(irp->UserBuffer, &a, sizeof a);
      return Complete(irp, STATUS_SUCCESS, sizeof a);
    }
    case HID_READ_REPORT: {
      /* No button reports from this driver. The class driver's reader calls
         in on a thread of its own and waits for the answer before it looks
         at whether the device is going, so the read must end: after a short
         wait it ends with nothing read, and the reader asks again. A read
         that never ended held every later removal and plug of the device. */
      LARGE_INTEGER wait;
      wait.QuadPart = -100LL * 10000;  /* 100 ms */
      KeDelayExecutionThread(KernelMode, FALSE, &wait);
      return Complete(irp, STATUS_DEVICE_NOT_READY, 0);
    }
    case HID_SET_OUTPUT_REPORT:
    case HID_WRITE_REPORT:
      return TransferReport(irp, kHidOutputReport);
    case HID_GET_INPUT_REPORT:
      return TransferReport(irp, kHidInputReport);
    default:
      return Complete(irp, STATUS_NOT_SUPPORTED, 0);
  }
}

static NTSTATUS NTAPI PassDown(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  if (stack->MajorFunction == IRP_MJ_POWER) PoStartNextPowerIrp(irp);
  /* Only the device's own interface plugs and unplugs the model's device. */
  if (stack->MajorFunction == IRP_MJ_PNP && Self(device)->lengths.productId == KESTIN_HID_OWN_PID) {
    if (stack->MinorFunction == IRP_MN_START_DEVICE) TellPlugged(1);
    if (stack->MinorFunction == IRP_MN_REMOVE_DEVICE || stack->MinorFunction == IRP_MN_SURPRISE_REMOVAL) {
      TellPlugged(0);
    }
  }
  PDEVICE_OBJECT lower = Lower(device);
  if (lower == NULL || lower->DriverObject == NULL) {
    /* no driver below: answer here */
    NTSTATUS status = irp->IoStatus.Status;
    if (stack->MajorFunction == IRP_MJ_PNP) {
      switch (stack->MinorFunction) {
        case IRP_MN_START_DEVICE: case IRP_MN_STOP_DEVICE: case IRP_MN_REMOVE_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL: case IRP_MN_QUERY_REMOVE_DEVICE: case IRP_MN_CANCEL_REMOVE_DEVICE:
        case IRP_MN_QUERY_STOP_DEVICE: case IRP_MN_CANCEL_STOP_DEVICE:
          status = STATUS_SUCCESS;
          break;
      }
    } else if (stack->MajorFunction == IRP_MJ_POWER) {
      status = STATUS_SUCCESS;
    }
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
  }
  IoSkipCurrentIrpStackLocation(irp);
  if (stack->MajorFunction == IRP_MJ_POWER) return PoCallDriver(Lower(device), irp);
  return IoCallDriver(Lower(device), irp);
}

/* One ID of the device below (IRP_MN_QUERY_ID, as the HID class driver asks
   for it), into id; FALSE when it does not answer or the ID is longer. */
static BOOLEAN QueryId(PDEVICE_OBJECT pdo, BUS_QUERY_ID_TYPE type, WCHAR* id, SIZE_T chars) {
  KEVENT done;
  IO_STATUS_BLOCK io;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, pdo, NULL, 0, NULL, &done, &io);
  if (irp == NULL) return FALSE;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MinorFunction = IRP_MN_QUERY_ID;
  stack->Parameters.QueryId.IdType = type;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  NTSTATUS status = IoCallDriver(pdo, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, NULL);
    status = io.Status;
  }
  if (!NT_SUCCESS(status) || io.Information == 0) return FALSE;
  const WCHAR* answer = (const WCHAR*)io.Information;
  SIZE_T length = 0;
  while (length < chars && answer[length] != 0) ++length;
  const BOOLEAN fits = length < chars;
  if (fits) RtlCopyMemory(id, answer, (length + 1) * sizeof(WCHAR));
  ExFreePool((PVOID)answer);
  return fits;
}

/* Deletes the key of the HID class driver's device on this device
   ("HID\<device ID without its bus>\<instance ID>") when a Wine session
   ended at once left it half made, before the class driver makes that device
   at the start. */
static void DeletePhantomHidKey(PDEVICE_OBJECT pdo) {
  WCHAR device[128];
  WCHAR instance[64];
  if (!QueryId(pdo, BusQueryDeviceID, device, 128) || !QueryId(pdo, BusQueryInstanceID, instance, 64)) return;
  const WCHAR* name = device;
  for (const WCHAR* at = device; *at != 0; ++at) {
    if (*at == L'\\') name = at + 1;
  }
  static const WCHAR head[] = KESTIN_ENUM_KEY L"HID\\";
  WCHAR path[sizeof head / sizeof(WCHAR) + 128 + 64];
  SIZE_T at = 0;
  for (const WCHAR* from = head; *from != 0; ++from) path[at++] = *from;
  for (const WCHAR* from = name; *from != 0; ++from) path[at++] = *from;
  path[at++] = L'\\';
  for (const WCHAR* from = instance; *from != 0; ++from) path[at++] = *from;
  path[at] = 0;
  KestinDeletePhantomKey(path);
}

static NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT fdo) {
  (void)driver;
  PDEVICE_OBJECT pdo = ((HidDeviceExtension*)fdo->DeviceExtension)->PhysicalDeviceObject;
  DeletePhantomHidKey(pdo);
  Self(fdo)->lengths = LengthsOf(ProductIdOf(pdo));
  fdo->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

/* Registers the minidriver with the HID class driver, one registration of
   this driver's images at a time. The class driver adds each minidriver to a
   list without a lock; Wine starts this driver's two images (KestinHid.sys
   for the root devices with short reports, KestinBusHid.sys for the bus's
   children) on threads of their own at its start, and two registrations at
   once could lose one from the list: adding that image's first device then
   crashed the driver process inside the class driver. A synchronization
   event of the process, named so that both images open the same one, is their
   turn. */
#define REGISTRATION_TURN_NAME L"\\BaseNamedObjects\\KestinHidRegistration"
static NTSTATUS RegisterInTurn(HidMinidriverRegistration* registration) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  HANDLE turn = NULL;
  RtlInitUnicodeString(&name, REGISTRATION_TURN_NAME);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE | OBJ_OPENIF, NULL, NULL);
  NTSTATUS status = ZwCreateEvent(&turn, EVENT_ALL_ACCESS, &attributes, SynchronizationEvent, TRUE);
  if (!NT_SUCCESS(status)) return status;
  status = ZwWaitForSingleObject(turn, FALSE, NULL);
  if (NT_SUCCESS(status)) {
    status = HidRegisterMinidriver(registration);
    ZwSetEvent(turn, NULL);
  }
  ZwClose(turn);
  return status;
}

static VOID NTAPI Unload(PDRIVER_OBJECT driver) {
  (void)driver;
  if (g_model != NULL) ZwClose(g_model);
  g_model = NULL;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  ExInitializeFastMutex(&g_lock);
  driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = InternalControl;
  driver->MajorFunction[IRP_MJ_PNP] = PassDown;
  driver->MajorFunction[IRP_MJ_POWER] = PassDown;
  driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = PassDown;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->DriverUnload = Unload;
  HidMinidriverRegistration r;
  RtlZeroMemory(&r, sizeof r);
  r.Revision = 1;
  r.DriverObject = driver;
  r.RegistryPath = registryPath;
  r.DeviceExtensionSize = sizeof(KestinHidDevice);
  r.DevicesArePolled = FALSE;
  return RegisterInTurn(&r);
}
