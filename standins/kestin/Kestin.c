// Filter driver stand-in: a kernel driver that makes the control device
// "\\.\Class#KestinLink&1D6F&00" and removes it again when it is unloaded.
// It opens and closes; it answers no control code.
#include <ntddk.h>

// The two names belong together: the device name lives in the kernel's namespace, and the
// \DosDevices link is what lets a user program open it through "\\.\".
#define KESTIN_DEVICE_NAME L"\\Device\\KestinLink1D6F00"
#define KESTIN_LINK_NAME L"\\DosDevices\\Class#KestinLink&1D6F&00"

// The status is returned from the parameter, because the IRP may already be freed once
// IoCompleteRequest has run. Information is 0 as no request here transfers bytes.
static NTSTATUS CompleteWith(PIRP irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS NTAPI KestinOpenClose(PDEVICE_OBJECT device, PIRP irp) {
  (void)device;
  return CompleteWith(irp, STATUS_SUCCESS);
}

static NTSTATUS NTAPI KestinRefuse(PDEVICE_OBJECT device, PIRP irp) {
  (void)device;
  return CompleteWith(irp, STATUS_INVALID_DEVICE_REQUEST);
}

static VOID NTAPI KestinUnload(PDRIVER_OBJECT driver) {
  UNICODE_STRING link;
  RtlInitUnicodeString(&link, KESTIN_LINK_NAME);
  // The link goes before the device, so the name never leads to a deleted device.
  IoDeleteSymbolicLink(&link);
  if (driver->DeviceObject != NULL) IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  (void)registryPath;
  UNICODE_STRING name;
  UNICODE_STRING link;
  PDEVICE_OBJECT device = NULL;
  RtlInitUnicodeString(&name, KESTIN_DEVICE_NAME);
  RtlInitUnicodeString(&link, KESTIN_LINK_NAME);

  NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&link, &name);
  if (!NT_SUCCESS(status)) {
    // Unload is not called for a driver whose DriverEntry failed, so the device must be deleted
    // here.
    IoDeleteDevice(device);
    return status;
  }
  // The bound is inclusive because IRP_MJ_MAXIMUM_FUNCTION is the last valid index. This fill must
  // come before the assignments below, or it would overwrite them.
  for (int i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) driver->MajorFunction[i] = KestinRefuse;
  driver->MajorFunction[IRP_MJ_CREATE] = KestinOpenClose;
  driver->MajorFunction[IRP_MJ_CLOSE] = KestinOpenClose;
  driver->MajorFunction[IRP_MJ_CLEANUP] = KestinOpenClose;
  driver->DriverUnload = KestinUnload;
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}
