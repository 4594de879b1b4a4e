// Device stand-in driver: the filter driver's control device of the 72xx
// device ("\\.\Class#KestinLink&1D6F&72A4"), answered by the same device model
// the virtual device uses, built into this driver. A second control device
// ("\\.\KestinDeviceModel") lets a test reset the model, arm faults and read
// its state back without showing in the device's call log; the HID minidriver
// (KestinHid.sys) hands its reports and its device's start and removal to the
// same model through it, so both faces share one device state. Where Wine runs
// the minidriver in this driver's own process, it calls the model directly
// instead, through the model device's extension (KestinDeviceHook.h).
//
// The control device's link exists only while the model's device is plugged
// and its driver installed, as the real one goes with the device: Wine opens a
// device whatever status its create request completes with, so a refused open
// alone would not keep the name from opening.
#include <ntddk.h>

#include "standins/kestin-device/DeviceModelHost.h"
#include "standins/kestin-device/ModelStatus.h"
#include "standins/virtualdevice/SdkCall.h"

#define DEVICE_NAME L"\\Device\\KestinLink1D6F72A4"
#define LINK_NAME L"\\DosDevices\\Class#KestinLink&1D6F&72A4"
#define MODEL_DEVICE_NAME L"\\Device\\KestinDeviceModel"
#define MODEL_LINK_NAME L"\\DosDevices\\KestinDeviceModel"

static PDEVICE_OBJECT g_device;
static BOOLEAN g_linked;
static PDEVICE_OBJECT g_modelDevice;
static FAST_MUTEX g_lock;  // the model is not locked: every call holds this
static BOOLEAN g_running;  // the model started and not yet stopped (under g_lock)

static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS DeviceDispatch(PIRP irp, PIO_STACK_LOCATION stack) {
  uint32_t token = (uint32_t)(ULONG_PTR)stack->FileObject->FsContext;
  uint32_t returned = 0;
  int result = 0;
  ExAcquireFastMutex(&g_lock);
  switch (stack->MajorFunction) {
    case IRP_MJ_CREATE:
      result = DeviceModelControlOpen(&token);
      if (result == 0) stack->FileObject->FsContext = (PVOID)(ULONG_PTR)token;
      break;
    case IRP_MJ_CLOSE:
      DeviceModelControlClose(token);
      break;
    case IRP_MJ_CLEANUP:
      break;
    case IRP_MJ_DEVICE_CONTROL:
      result = DeviceModelControlRequest(token, stack->Parameters.DeviceIoControl.IoControlCode,
                                         irp->AssociatedIrp.SystemBuffer,
                                         stack->Parameters.DeviceIoControl.InputBufferLength,
                                         stack->Parameters.DeviceIoControl.OutputBufferLength, &returned);
      break;
    default:
      result = 5;
      break;
  }
  ExReleaseFastMutex(&g_lock);
  return Complete(irp, ModelStatus(result), result == 0 ? returned : 0);
}

// Makes or removes the control device's link to follow the model.
static void FollowPresence(void) {
  BOOLEAN wanted = DeviceModelControlPresent() != 0;
  if (wanted == g_linked || g_device == NULL) return;
  UNICODE_STRING name;
  UNICODE_STRING link;
  RtlInitUnicodeString(&name, DEVICE_NAME);
  RtlInitUnicodeString(&link, LINK_NAME);
  if (wanted) {
    g_linked = NT_SUCCESS(IoCreateSymbolicLink(&link, &name));
  } else {
    IoDeleteSymbolicLink(&link);
    g_linked = FALSE;
  }
}

// One request of the HID minidriver, answered in place: sent as a request to
// the model's device, or called directly from the same process.
static void HandHidRequest(struct KestinHidRequest* request) {
  ExAcquireFastMutex(&g_lock);
  if (g_running) {
    DeviceModelHidRequest(request);
    FollowPresence();
  } else {
    request->length = 0;
    request->result = 1;  // not present: the model has stopped
  }
  ExReleaseFastMutex(&g_lock);
}

// A request of the HID minidriver, which hands its reports to this model: the
// model's result travels in the request, so a failed request means it did not
// reach the model.
static NTSTATUS HidDispatch(PIRP irp, PIO_STACK_LOCATION stack) {
  if (stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(struct KestinHidRequest) ||
      stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(struct KestinHidRequest)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  HandHidRequest((struct KestinHidRequest*)irp->AssociatedIrp.SystemBuffer);
  return Complete(irp, STATUS_SUCCESS, sizeof(struct KestinHidRequest));
}

static NTSTATUS ModelDispatch(PIRP irp, PIO_STACK_LOCATION stack) {
  if (stack->MajorFunction != IRP_MJ_DEVICE_CONTROL) {
    BOOLEAN openClose = stack->MajorFunction == IRP_MJ_CREATE || stack->MajorFunction == IRP_MJ_CLOSE ||
                        stack->MajorFunction == IRP_MJ_CLEANUP;
    return Complete(irp, openClose ? STATUS_SUCCESS : STATUS_INVALID_DEVICE_REQUEST, 0);
  }
  if (stack->Parameters.DeviceIoControl.IoControlCode == KESTIN_MODEL_HID_IOCTL) return HidDispatch(irp, stack);
  if (stack->Parameters.DeviceIoControl.IoControlCode == KESTIN_MODEL_SDK_IOCTL) {
    // One call of the stand-in SDK library, answered in the same block.
    if (stack->Parameters.DeviceIoControl.InputBufferLength != sizeof(struct VDevSdkCall) ||
        stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(struct VDevSdkCall)) {
      return Complete(irp, STATUS_INVALID_PARAMETER, 0);
    }
    struct VDevSdkCall call;
    RtlCopyMemory(&call, irp->AssociatedIrp.SystemBuffer, sizeof call);
    ExAcquireFastMutex(&g_lock);
    DeviceModelSdkCall(&call);
    FollowPresence();
    ExReleaseFastMutex(&g_lock);
    RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &call, sizeof call);
    return Complete(irp, STATUS_SUCCESS, sizeof call);
  }
  if (stack->Parameters.DeviceIoControl.IoControlCode != KESTIN_MODEL_IOCTL ||
      stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(struct KestinModelCommand) ||
      stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(struct KestinModelAnswer)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  struct KestinModelCommand command;
  struct KestinModelAnswer answer;
  RtlCopyMemory(&command, irp->AssociatedIrp.SystemBuffer, sizeof command);
  command.name[sizeof command.name - 1] = 0;
  ExAcquireFastMutex(&g_lock);
  int result = DeviceModelCommand(&command, &answer);
  FollowPresence();
  ExReleaseFastMutex(&g_lock);
  if (result != 0) return Complete(irp, ModelStatus(result), 0);
  RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &answer, sizeof answer);
  return Complete(irp, STATUS_SUCCESS, sizeof answer);
}

static NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  return device == g_modelDevice ? ModelDispatch(irp, stack) : DeviceDispatch(irp, stack);
}

// Each device has room for the direct call; only the model device's carries it.
static NTSTATUS MakeDevice(PDRIVER_OBJECT driver, PCWSTR deviceName, PCWSTR linkName, PDEVICE_OBJECT* made) {
  UNICODE_STRING name;
  UNICODE_STRING link;
  RtlInitUnicodeString(&name, deviceName);
  RtlInitUnicodeString(&link, linkName);
  NTSTATUS status = IoCreateDevice(driver, sizeof(struct KestinModelCall), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, made);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&link, &name);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(*made);
    *made = NULL;
    return status;
  }
  (*made)->Flags |= DO_BUFFERED_IO;
  (*made)->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

static void RemoveDevice(PCWSTR linkName, BOOLEAN linked, PDEVICE_OBJECT* device) {
  if (*device == NULL) return;
  UNICODE_STRING link;
  RtlInitUnicodeString(&link, linkName);
  if (linked) IoDeleteSymbolicLink(&link);
  IoDeleteDevice(*device);
  *device = NULL;
}

static VOID NTAPI Unload(PDRIVER_OBJECT driver) {
  (void)driver;
  // No direct call finds the model from here on, and one already in turns
  // away once it holds the lock.
  ExAcquireFastMutex(&g_lock);
  g_running = FALSE;
  if (g_modelDevice != NULL) ((struct KestinModelCall*)g_modelDevice->DeviceExtension)->tag = 0;
  ExReleaseFastMutex(&g_lock);
  RemoveDevice(MODEL_LINK_NAME, TRUE, &g_modelDevice);
  RemoveDevice(LINK_NAME, g_linked, &g_device);
  g_linked = FALSE;
  DeviceModelStop();
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  (void)registryPath;
  ExInitializeFastMutex(&g_lock);
  DeviceModelStart();
  g_running = TRUE;
  for (int i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) driver->MajorFunction[i] = Dispatch;
  driver->DriverUnload = Unload;
  NTSTATUS status = MakeDevice(driver, DEVICE_NAME, LINK_NAME, &g_device);
  g_linked = NT_SUCCESS(status);
  if (NT_SUCCESS(status)) status = MakeDevice(driver, MODEL_DEVICE_NAME, MODEL_LINK_NAME, &g_modelDevice);
  if (!NT_SUCCESS(status)) {
    Unload(driver);
    return status;
  }
  struct KestinModelCall* call = (struct KestinModelCall*)g_modelDevice->DeviceExtension;
  call->hidRequest = HandHidRequest;
  call->tag = KESTIN_MODEL_CALL_TAG;
  return STATUS_SUCCESS;
}
